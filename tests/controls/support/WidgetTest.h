#pragma once
// Shared set-up of widget suites: one application for the process, offscreen.
#include <gtest/gtest.h>

#include <QApplication>

// Creates the process's application once (the suites run offscreen).
void EnsureApplication();

class WidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
};
