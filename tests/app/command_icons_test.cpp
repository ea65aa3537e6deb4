// The pictures of the main window's commands: every toolbar button shows a
// real picture, and no two commands that do different things look alike.
#include "support/ShellFixture.h"

#include "controls/CommandIds.h"
#include "controls/CoolMenuManager.h"
#include "session/RequestSocket.h"
#include "controls/ToolBarEx.h"
#include "resources/CommandIcons.h"
#include "tests/support/Screenshot.h"

#include <QAction>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSet>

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

// The main window's menus as a trader opens them, slot 00 connected to the
// demo market: every item whose command has a picture anywhere (a theme or
// our own icon, a toolbar strip) shows it, the Tables menu's items all have
// one, and an item without a picture shows nothing where it would stand (no
// empty square), checked or not.
class MenuPictures : public CShellGatewayFixture {
protected:
    void SetUp() override
    {
        CShellGatewayFixture::SetUp();
        PrepareSlots({{0, QStringLiteral("demo")}});
        Prepare([](CProfile& p) {
            p.WriteProfileString(QStringLiteral("Initialization\\00"), QStringLiteral("SlotCaption"), QStringLiteral("Demo"));
        });
    }

    // Pixels of the menu's picture column beside an item that differ from
    // the menu's own background.
    static int MarkedPixels(const QImage& picture, const QRect& item, int column)
    {
        const QColor background = picture.pixelColor(item.right() - 2, item.center().y());
        int marked = 0;
        for (int y = item.top() + 2; y <= item.bottom() - 2; ++y)
            for (int x = item.left() + 2; x < item.left() + column; ++x) {
                const QColor c = picture.pixelColor(x, y);
                marked += std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                              + std::abs(c.blue() - background.blue())
                          > 60;
            }
        return marked;
    }
};

TEST_F(MenuPictures, ItemsWithAPictureShowItAndTheOthersShowNoSquare)
{
    ASSERT_TRUE(Start());
    CRequestSocket* demo = App().GetSlot(0);
    ASSERT_TRUE(PumpUntil([&] { return demo->GetState() == SS_READY; })) << "state " << demo->GetState();
    Frame().show();
    const CCoolMenuManager& manager = Frame().MenuManager();
    const QSet<int> tables = {33909, 34124, 34099, 33906, 33907, 33922, 33911, 33900, 33908, 33916, 33934, 33935,
                              34304, 33929, 34300, 33927, 33901, 33918, 33917, 33925, 34311, 33921, 33903, 33913,
                              33904, 33902, 33919};
    int tableItems = 0, bare = 0;
    for (QAction* top : Frame().menuBar()->actions()) {
        QMenu* menu = top->menu();
        ASSERT_NE(menu, nullptr);
        const QString title = top->text().remove(QLatin1Char('&'));
        SCOPED_TRACE(title.toStdString());
        menu->popup(Frame().mapToGlobal(Frame().menuBar()->actionGeometry(top).bottomLeft()));
        ASSERT_TRUE(PumpUntil([&] { return menu->isVisible(); }));
        PumpEvents();
        const QImage picture = menu->grab().toImage();
        if (title == QLatin1String("Tables") || title == QLatin1String("View") || title == QLatin1String("Help"))
            SaveScreenshot(menu, QStringLiteral("looks/menu_%1").arg(title.toLower()));

        // The picture column: as wide as the items' text starts from the left.
        const int column = 22;
        for (QAction* item : menu->actions()) {
            if (item->isSeparator() || !item->isVisible())
                continue;
            const int id = CommandId(item);
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(id).arg(item->text()).toStdString());
            const bool hasPicture = !CommandIcon(id).isNull() || manager.ImageOfCommand(id) >= 0;
            EXPECT_EQ(!item->icon().isNull(), hasPicture);
            if (tables.contains(id)) {
                ++tableItems;
                EXPECT_TRUE(hasPicture) << "every table has its picture";
            }
            const int marked = MarkedPixels(picture, menu->actionGeometry(item), column);
            if (hasPicture) {
                EXPECT_GT(marked, 8) << "the picture is drawn";
            } else if (!item->isChecked()) {
                ++bare;
                EXPECT_EQ(marked, 0) << "nothing where no picture is";
            }
        }
        menu->hide();
        PumpEvents();
    }
    EXPECT_EQ(tableItems, tables.size());
    EXPECT_GT(bare, 0) << "the menus have items without a picture to look at";
}

} // namespace
