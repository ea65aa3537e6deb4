#pragma once
// A running terminal for the suites of the update and upgrade against the
// local gateway: a data folder and a program file of its own, this folder's
// windows and commands registered with the shell, message boxes recorded,
// and a connect dialog that answers with the login as password. The test
// starts the gateway and the terminal; the fixture stops both.
#include "app/VormlinkApp.h"
#include "platform/Profile.h"
#include "tools/gateway/LocalGateway.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace updatetest {

class LiveTerminalTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the gateway, then the terminal, with slots 00, 01 ... logging
    // in at start with the logins; `write` adds to the profile first.
    bool StartTerminal(const QStringList& logins, const std::function<void(CProfile&)>& write = {});
    // The running program file the shell reports ("bin/vormlink", holding
    // "program").
    QString ProgramPath() const { return m_dir.filePath(QStringLiteral("bin/vormlink")); }

    QTemporaryDir m_dir;
    gateway::CLocalGateway m_gate{gateway::Scenario::Demo()};
    std::unique_ptr<CVormlinkApp> m_app;
    QStringList m_boxes;   // "caption|text"

private:
    QByteArray m_oldDataDir;
};

} // namespace updatetest
