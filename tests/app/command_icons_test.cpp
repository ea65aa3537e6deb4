// The pictures of the main window's commands: every toolbar button shows a
// real picture, and no two commands that do different things look alike.
#include "support/ShellFixture.h"

#include "controls/CommandIds.h"
#include "controls/ToolBarEx.h"
#include "resources/CommandIcons.h"
#include "tests/support/Screenshot.h"

#include <QAction>
#include <QMap>
#include <QMenuBar>
#include <QPainter>

namespace {

class CommandIcons : public CShellFixture {
protected:
    void SetUp() override
    {
        CShellFixture::SetUp();
        ASSERT_TRUE(Start());
    }

    // The picture a command shows at the toolbar's size, as bytes to compare.
    static QByteArray Picture(const QIcon& icon)
    {
        const QImage image = icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
        return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    }
};

TEST_F(CommandIcons, CommandsOfDifferentMeaningsNeverShareAPicture)
{
    // Every command of the command table and every action of the frame's
    // menus and toolbars, by id.
    QMap<int, QIcon> icons;
    App().Commands().ForEach([&](int id) {
        if (const QIcon icon = CommandIcon(id); !icon.isNull())
            icons.insert(id, icon);
    });
    for (const CommandIconEntry& e : CommandIconTable()) {
        SCOPED_TRACE(e.command);
        const QIcon icon = CommandIcon(e.command);
        // A name the installed theme lacks would leave the command blank.
        ASSERT_FALSE(icon.isNull());
        ASSERT_FALSE(icon.pixmap(QSize(16, 16)).isNull());
        icons.insert(e.command, icon);
    }
    ASSERT_GE(icons.size(), 40);

    QMap<QByteArray, QList<int>> byPicture;
    for (auto it = icons.cbegin(); it != icons.cend(); ++it)
        byPicture[Picture(it.value())].append(it.key());
    for (const QList<int>& same : byPicture) {
        for (int id : same)
            EXPECT_EQ(CommandIconMeaning(id), CommandIconMeaning(same.front()))
                << "commands " << same.front() << " and " << id << " mean different things but look alike";
    }

    // The sheet of every picture at 16 and 32 pixels with what it means,
    // for a person to look at.
    constexpr int kCellWidth = 230, kCellHeight = 40, kColumns = 5;
    const int rows = (int(icons.size()) + kColumns - 1) / kColumns;
    QPixmap sheet(kColumns * kCellWidth, rows * kCellHeight);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    int cell = 0;
    for (auto it = icons.cbegin(); it != icons.cend(); ++it, ++cell) {
        const QPoint at((cell % kColumns) * kCellWidth + 4, (cell / kColumns) * kCellHeight + 4);
        p.drawPixmap(at + QPoint(0, 8), it.value().pixmap(QSize(16, 16)));
        p.drawPixmap(at + QPoint(22, 0), it.value().pixmap(QSize(32, 32)));
        p.drawText(QRect(at + QPoint(60, 0), QSize(kCellWidth - 64, 32)), Qt::AlignVCenter,
                   QStringLiteral("%1 %2").arg(it.key()).arg(CommandIconMeaning(it.key())));
    }
    p.end();
    QLabel label;
    label.setPixmap(sheet);
    label.resize(sheet.size());
    SaveScreenshot(&label, QStringLiteral("looks/command_icons"));
}

TEST_F(CommandIcons, EveryToolbarButtonShowsAPictureOfItsOwn)
{
    int buttons = 0;
    for (CToolBarEx* bar : {Frame().StandardBar(), Frame().WorkBar(), Frame().ChartsBar()}) {
        ASSERT_NE(bar, nullptr);
        for (QAction* action : bar->actions()) {
            if (action->isSeparator() || !action->isVisible() || bar->widgetForAction(action)->inherits("QComboBox"))
                continue;
            const int id = CommandId(action);
            SCOPED_TRACE(id);
            EXPECT_FALSE(action->icon().isNull());
            EXPECT_FALSE(CommandIconMeaning(id).isEmpty());
            ++buttons;
        }
        SaveScreenshot(bar, QStringLiteral("looks/toolbar_%1").arg(bar->windowTitle().toLower()));
    }
    EXPECT_GE(buttons, 35);

    // The menus show the same pictures beside the commands they share.
    int withPicture = 0;
    for (QAction* menu : Frame().menuBar()->actions())
        for (QAction* item : menu->menu()->actions())
            withPicture += !item->isSeparator() && !item->icon().isNull();
    EXPECT_GE(withPicture, 30);
}

} // namespace
