/*
 * Checks menu decoration, event hooks on a widget, the drawing of disabled images, the mapping of
 * system greys and the parsers for accelerator and toolbar text. The menu tests give actions
 * command ids, let a manager add shortcut texts and images to them, and then check that restoring
 * brings back what was there before. Images come from strips that a loader hands out by id. That
 * loader is static, shared by every manager in the process, so a test sets it before loading a
 * toolbar and the fixture clears it afterwards. The last test sets no loader and so reads the
 * built-in strips.
 */
#include "controls/CommandIds.h"
#include "tests/support/EventWait.h"
#include "controls/CoolMenuManager.h"
#include "controls/SubclassWnd.h"
#include "controls/SysColStatic.h"

#include "support/WidgetTest.h"
#include "tests/support/Screenshot.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>

namespace {

// A hook that notes each event type it sees in a shared log.
class LoggingHook : public CSubclassWnd {
public:
    LoggingHook(std::vector<QString>& log, QString name) : m_log(log), m_name(std::move(name)) {}

protected:
    bool WindowProc(QEvent* event) override
    {
        // Showing or destroying a widget sends events of its own; counting only the User type
        // keeps these out of the log.
        if (event->type() == QEvent::User)
            m_log.push_back(m_name);
        // The name is logged before the event is passed on, so the log holds the order in which
        // the hooks are reached.
        return PassOn(event);
    }

private:
    // Held by reference: the log must outlive the hook, so the test declares it before the hooks.
    std::vector<QString>& m_log;
    QString m_name;
};

void SendUserEvent(QWidget* w)
{
    // sendEvent delivers at once and takes no ownership, so the event can live on the stack and
    // the log can be read as soon as this returns.
    QEvent event(QEvent::User);
    QApplication::sendEvent(w, &event);
}

QPixmap Strip(int buttons, QSize size, QColor colour)
{
    // Buttons lie side by side: two of 16×16 make a strip of 32×16. One colour fills the whole
    // strip, so the tests tell its buttons apart by index, not by colour.
    QPixmap strip(size.width() * buttons, size.height());
    strip.fill(colour);
    return strip;
}

class MenusTest : public WidgetTest {
protected:
    // Runs even when an ASSERT ends a test early, so a test's loader cannot reach the tests after
    // it.
    void TearDown() override { CCoolMenuManager::SetStripLoader(nullptr); }

    // Strips 1 (16×16, commands 10 and 11 around a separator), 2 (16×15) and
    // 3 (16×16, commands 11 and 12), each button a colour of its own.
    static void UseTestStrips()
    {
        CCoolMenuManager::SetStripLoader([](int id, QPixmap& strip, ToolbarResource& toolbar) {
            switch (id) {
            case 1:
                strip = Strip(2, {16, 16}, Qt::red);
                // The 0 is the separator and uses up no image: command 10 has image 0 and command
                // 11 has image 1, which is why three entries go with two buttons.
                toolbar = {1, 16, 16, {10, 0, 11}};
                return true;
            case 2:
                strip = Strip(1, {16, 15}, Qt::green);
                toolbar = {1, 16, 15, {13}};
                return true;
            case 3:
                strip = Strip(2, {16, 16}, Qt::blue);
                toolbar = {1, 16, 16, {11, 12}};
                return true;
            // An id without a strip is reported as a failure, which LoadToolbar passes on as
            // false.
            default: return false;
            }
        });
    }
};

TEST_F(MenusTest, TheNewestHookSeesEventsFirstAndAllLeaveWithTheWindow)
{
    std::vector<QString> log;
    auto window = std::make_unique<QWidget>();
    LoggingHook older(log, QStringLiteral("older"));
    LoggingHook newer(log, QStringLiteral("newer"));
    older.HookWindow(window.get());
    newer.HookWindow(window.get());
    EXPECT_EQ(CSubclassWnd::FirstHook(window.get()), &newer);
    EXPECT_EQ(newer.NextHook(), &older);
    SendUserEvent(window.get());
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("newer"), QStringLiteral("older")}));

    // The older one leaves; the newer keeps working.
    log.clear();
    older.HookWindow(nullptr);
    SendUserEvent(window.get());
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("newer")});
    EXPECT_EQ(newer.NextHook(), nullptr);

    // Both hooks are attached again so that destroying the window has two to release. The hooks
    // outlive the window here and must not go on pointing at it.
    older.HookWindow(window.get());
    window.reset();
    EXPECT_FALSE(older.HasWindow());
    EXPECT_FALSE(newer.HasWindow());
}

TEST_F(MenusTest, ShortcutTextsFollowTheTableFromItsEnd)
{
    CCoolMenuManager manager;
    // Command 100 stands in the table twice. Reading from the end puts F2 before Ctrl+N in its
    // menu text. The last entry has no VirtKey flag, so its key is a plain character and is shown
    // as typed, a small q.
    auto table = std::make_shared<AcceleratorTable>(AcceleratorTable{
        {AccelEntry::VirtKey | AccelEntry::Control, Qt::Key_N, 100},
        {AccelEntry::VirtKey | AccelEntry::Shift | AccelEntry::Alt | AccelEntry::Control, Qt::Key_X, 200},
        {AccelEntry::VirtKey, Qt::Key_F2, 100},
        {0, 'q', 300},
    });
    manager.SetFrameAccelerators(table);
    QMenu menu;
    QAction* both = menu.addAction(QStringLiteral("&New"));
    SetCommandId(both, 100);
    QAction* all = menu.addAction(QStringLiteral("E&xit\told text"));
    SetCommandId(all, 200);
    QAction* character = menu.addAction(QStringLiteral("&Quit"));
    SetCommandId(character, 300);
    QAction* none = menu.addAction(QStringLiteral("Plain"));
    SetCommandId(none, 400);
    manager.PrepareMenu(&menu);
    EXPECT_EQ(both->text(), QStringLiteral("&New\tF2, Ctrl+N"));
    // The shortcut replaces what followed the tab, and the modifiers come out as Alt, Ctrl, Shift
    // whatever the order of the flags in the table.
    EXPECT_EQ(all->text(), QStringLiteral("E&xit\tAlt+Ctrl+Shift+X"));
    EXPECT_EQ(character->text(), QStringLiteral("&Quit\tq"));
    EXPECT_EQ(none->text(), QStringLiteral("Plain"));
    manager.RestoreMenus();
    EXPECT_EQ(both->text(), QStringLiteral("&New"));
    // Restoring brings back the whole earlier text, including the part after the tab that the
    // shortcut had replaced.
    EXPECT_EQ(all->text(), QStringLiteral("E&xit\told text"));
}

TEST_F(MenusTest, StripsOfAnotherSizeAreRefusedAndTheFirstImageWins)
{
    UseTestStrips();
    CCoolMenuManager manager;
    EXPECT_TRUE(manager.LoadToolbar(1));
    EXPECT_EQ(manager.ImageSize(), QSize(16, 16));
    EXPECT_EQ(manager.ButtonSize(), QSize(20, 20));
    // The first strip loaded fixes the image size; one pixel less in height is enough for a
    // refusal.
    EXPECT_FALSE(manager.LoadToolbar(2));   // 16 × 15 after 16 × 16
    EXPECT_FALSE(manager.LoadToolbar(99));  // no such strip
    EXPECT_TRUE(manager.LoadToolbar(3));
    EXPECT_EQ(manager.LoadedToolbars(), (std::vector<int>{1, 3}));
    // Strip 1 gives images 0 and 1, strip 3 gives 2 and 3. Strip 3's picture for command 11 keeps
    // its place as image 2 though the command does not use it, so command 12 has image 3.
    ASSERT_EQ(manager.Images().size(), 4);
    EXPECT_EQ(manager.ImageOfCommand(10), 0);
    EXPECT_EQ(manager.ImageOfCommand(11), 1);   // strip 1's, not strip 3's
    EXPECT_EQ(manager.ImageOfCommand(12), 3);
    EXPECT_EQ(manager.ImageOfCommand(13), -1);
    // Reloading must keep the order of loading, since the image indices and the winner for command
    // 11 depend on it.
    manager.ReloadImages();
    EXPECT_EQ(manager.LoadedToolbars(), (std::vector<int>{1, 3}));
    EXPECT_EQ(manager.ImageOfCommand(11), 1);
}

TEST_F(MenusTest, WebResourceRangesAreRedAndTakeTheMarkersImages)
{
    CCoolMenuManager::SetStripLoader([](int, QPixmap& strip, ToolbarResource& toolbar) {
        // The id is ignored, so any toolbar number loads this strip. Its three commands are the
        // markers whose images 0, 1 and 2 the ranges below borrow.
        strip = Strip(3, {16, 16}, Qt::yellow);
        toolbar = {1, 16, 16, {33045, 33046, 33047}};
        return true;
    });
    CCoolMenuManager manager;
    ASSERT_TRUE(manager.LoadToolbar(5));
    struct Case {
        int command;
        int image;
        bool red;
    };
    // The cases sit on the edges: 40100 and 40199 both take image 0 in red, 40200 takes image 1
    // without red, 40300 and 40399 take image 2 in red, and 40099 and 40400 lie just outside and
    // get -1.
    for (const Case& c : {Case{40100, 0, true}, Case{40199, 0, true}, Case{40200, 1, false}, Case{40300, 2, true},
                          Case{40399, 2, true}, Case{40400, -1, false}, Case{40099, -1, false}}) {
        bool red = false;
        EXPECT_EQ(manager.ImageOfCommand(c.command, &red), c.image) << c.command;
        EXPECT_EQ(red, c.red) << c.command;
    }
    QMenu menu;
    QAction* link = menu.addAction(QStringLiteral("Exchange news"));
    SetCommandId(link, 40105);
    manager.PrepareMenu(&menu);
    EXPECT_TRUE(link->property("vlMenuRed").toBool());
    EXPECT_FALSE(link->icon().isNull());
    manager.RestoreMenus();
    EXPECT_FALSE(link->property("vlMenuRed").toBool());
    EXPECT_TRUE(link->icon().isNull());
}

TEST_F(MenusTest, ASharedMnemonicSelectsTheNextItemAndWraps)
{
    CCoolMenuManager manager;
    QMenu menu;
    QAction* open = menu.addAction(QStringLiteral("&Open"));
    QAction* options = menu.addAction(QStringLiteral("&options"));
    QAction* save = menu.addAction(QStringLiteral("&Save"));
    menu.addSeparator();
    manager.PrepareMenu(&menu);
    QAction* target = nullptr;
    // Two items share the letter, so the match is only selected, not run. With no active item the
    // search starts at the top, and case does not matter.
    EXPECT_EQ(manager.FindMnemonic(u'o', &menu, &target), CCoolMenuManager::MncSelect);
    EXPECT_EQ(target, open);
    menu.setActiveAction(open);
    EXPECT_EQ(manager.FindMnemonic(u'O', &menu, &target), CCoolMenuManager::MncSelect);
    EXPECT_EQ(target, options);
    menu.setActiveAction(options);
    // From the second item the search passes Save and the separator before it comes round to the
    // first.
    EXPECT_EQ(manager.FindMnemonic(u'o', &menu, &target), CCoolMenuManager::MncSelect);
    EXPECT_EQ(target, open);   // wrapped
    // A letter that only one item has runs it at once, wherever the active item is.
    EXPECT_EQ(manager.FindMnemonic(u's', &menu, &target), CCoolMenuManager::MncExecute);
    EXPECT_EQ(target, save);
    EXPECT_EQ(manager.FindMnemonic(u'z', &menu, &target), CCoolMenuManager::MncIgnore);
}

TEST_F(MenusTest, AMenuOfTheFrameIsDecoratedWhileItShows)
{
    UseTestStrips();
    QMainWindow frame;
    QMenu* file = frame.menuBar()->addMenu(QStringLiteral("&File"));
    QAction* newItem = file->addAction(QStringLiteral("&New"));
    SetCommandId(newItem, 10);
    QAction* disabled = file->addAction(QStringLiteral("&Close"));
    SetCommandId(disabled, 11);
    disabled->setEnabled(false);
    file->addSeparator();
    QAction* news = file->addAction(QStringLiteral("Exchange &news"));
    SetCommandId(news, 40110);
    CCoolMenuManager manager;
    manager.Install(&frame);
    manager.SetFrameAccelerators(std::make_shared<AcceleratorTable>(
        AcceleratorTable{{AccelEntry::VirtKey | AccelEntry::Control, Qt::Key_N, 10}}));
    ASSERT_TRUE(manager.LoadToolbar(1));
    frame.resize(300, 200);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    file->popup(frame.mapToGlobal(QPoint(10, 30)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    // Nothing here calls PrepareMenu: the installed manager converts the menu by itself when it
    // shows.
    EXPECT_TRUE(manager.IsConverted(file));
    EXPECT_EQ(newItem->text(), QStringLiteral("&New\tCtrl+N"));
    EXPECT_FALSE(newItem->icon().isNull());
    SaveScreenshot(file, QStringLiteral("owner_drawn_menu"));
    file->close();
    // The restoring may come after close() has returned, so it is waited for before the texts are
    // checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.IsConverted(file); }, testwait::kHangMs));
    EXPECT_EQ(newItem->text(), QStringLiteral("&New"));
    EXPECT_TRUE(newItem->icon().isNull());
}

TEST_F(MenusTest, DisabledImagesEmbossNonWhitePixelsOnly)
{
    // A 4 × 4 image: one black pixel, one white, one transparent, the rest grey.
    QImage source(4, 4, QImage::Format_ARGB32);
    source.fill(QColor(128, 128, 128));
    source.setPixelColor(0, 0, Qt::black);
    source.setPixelColor(3, 0, Qt::white);
    source.setPixelColor(0, 3, Qt::transparent);
    QPalette palette;
    palette.setColor(QPalette::Light, QColor(250, 250, 250));
    palette.setColor(QPalette::Dark, QColor(90, 90, 90));
    QImage target(8, 8, QImage::Format_ARGB32);
    // A blue found neither in the source nor in the palette, so a pixel left alone can be told
    // from a drawn one.
    target.fill(QColor(0, 0, 200));
    {
        QPainter p(&target);
        DrawImageDisabled(p, {QPixmap::fromImage(source)}, 0, QPoint(2, 2), false, palette);
    }
    EXPECT_EQ(target.pixelColor(2, 2), QColor(90, 90, 90));     // black: shadow in place
    EXPECT_EQ(target.pixelColor(3, 3), QColor(90, 90, 90));     // grey is not white: shadow too
    // The highlight is the same shape moved one pixel right and down, under the shadow. Target (6,
    // 4) is source (3, 1), a grey one, moved; the shadow ends at x = 5, so the highlight stays
    // visible. Target (6, 3) would come from the white source pixel (3, 0), which casts none.
    EXPECT_EQ(target.pixelColor(6, 4), QColor(250, 250, 250));  // the highlight shows right of the shape's edge
    EXPECT_EQ(target.pixelColor(6, 3), QColor(0, 0, 200));      // ... but not below the white pixel
    EXPECT_EQ(target.pixelColor(5, 2), QColor(0, 0, 200));      // white: untouched
    EXPECT_EQ(target.pixelColor(2, 5), QColor(0, 0, 200));      // transparent: untouched
    EXPECT_EQ(target.pixelColor(0, 0), QColor(0, 0, 200));      // outside
}

TEST_F(MenusTest, TheSystemColourStaticReloadsItsBitmapWithThePalette)
{
    CSysColStatic still;
    still.SetBitmap(-1);   // never had an id: nothing happens
    EXPECT_EQ(still.BitmapId(), -1);
    EXPECT_TRUE(still.pixmap().isNull());

    QImage greys(3, 1, QImage::Format_RGB32);
    greys.setPixel(0, 0, 0xFF808080);
    greys.setPixel(1, 0, 0xFFC0C0C0);
    greys.setPixel(2, 0, 0xFF123456);
    QPalette palette;
    palette.setColor(QPalette::Dark, QColor(10, 20, 30));
    palette.setColor(QPalette::Button, QColor(200, 210, 220));
    // 808080 becomes the palette's Dark and C0C0C0 its Button colour; a pixel must match exactly
    // to be replaced.
    const QImage mapped = MapSystemGreys(greys, palette);
    EXPECT_EQ(mapped.pixelColor(0, 0), QColor(10, 20, 30));
    EXPECT_EQ(mapped.pixelColor(1, 0), QColor(200, 210, 220));
    EXPECT_EQ(mapped.pixelColor(2, 0), QColor(0x12, 0x34, 0x56));   // other colours stay
}

} // namespace

namespace {

TEST_F(MenusTest, TheBuiltInStripsAndTablesLoad)
{
    CCoolMenuManager manager;
    EXPECT_TRUE(manager.LoadToolbar(186));
    EXPECT_TRUE(manager.LoadToolbar(185));
    // Indices run on in loading order: the first strip holds 0 to 16 and the second 17 to 36.
    // Loading 185 first would shift every index checked below.
    EXPECT_EQ(manager.Images().size(), 17 + 20);
    EXPECT_EQ(manager.ImageOfCommand(32870), 0);
    EXPECT_EQ(manager.ImageOfCommand(57609), 16);   // Print Preview ends the Standard strip
    EXPECT_EQ(manager.ImageOfCommand(36000), 17);   // the Work strip starts after the Standard one
    EXPECT_EQ(manager.ImageOfCommand(33918), 34);

    const AcceleratorTable table = LoadResAccelerators(186);
    ASSERT_EQ(table.size(), 14u);
    EXPECT_EQ(table.front().command, 33909);
    EXPECT_EQ(table.front().key, int(Qt::Key_1));
    EXPECT_EQ(table.front().flags, AccelEntry::VirtKey | AccelEntry::Control);
    EXPECT_EQ(table.back().key, int(Qt::Key_Pause));
    EXPECT_EQ(table.back().flags, AccelEntry::VirtKey);
    EXPECT_EQ(LoadResAccelerators(128).size(), 14u);
    // An unknown id gives an empty table, not an error.
    EXPECT_TRUE(LoadResAccelerators(4242).empty());

    AcceleratorTable parsed;
    QString error;
    // The first line is valid, so the error also shows that lines are counted from 1.
    EXPECT_FALSE(ParseAcceleratorText("Ctrl N 57600\nHyper N 57601\n", parsed, &error));
    EXPECT_EQ(error, QStringLiteral("line 2: unknown modifier Hyper"));
    // A command of 0 is refused even though the line is otherwise well formed.
    EXPECT_FALSE(ParseAcceleratorText("Ctrl N 0\n", parsed, &error));
    ToolbarResource toolbar;
    // The size line needs both width and height; in the next text the size is right but a command
    // is not a number.
    EXPECT_FALSE(ParseToolbarText("16\n1 2\n", toolbar));
    EXPECT_FALSE(ParseToolbarText("16 16\n1 x\n", toolbar));
}

} // namespace
