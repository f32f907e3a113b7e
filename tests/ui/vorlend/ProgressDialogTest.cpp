#ifdef _WIN32
#include <gtest/gtest.h>

TEST(ProgressDialog, NotOnWindows) {
    GTEST_SKIP() << "not on Windows: the input test drives the X server\'s test extension";
}
#else
#include <dlfcn.h>

#include <cstdlib>
#include <set>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/gauge.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "ui/common/ProgressDialog.h"

TEST(ProgressDialog, StartsBlankWithEmptyGaugesAndAUsableByteTotal) {
    ProgressDialog progress("Converting...");
    EXPECT_EQ(progress.GetTitle(), "Converting...");
    EXPECT_FALSE(progress.IsShown());
    for (wxStaticText* line : {progress.BatchLabel, progress.TimeLeftLabel, progress.ItemLabel}) {
        EXPECT_EQ(line->GetLabel(), ""); // no placeholder for the user to see
        EXPECT_GE(line->GetSize().GetHeight(), progress.GetCharHeight()); // the line's room kept
    }
    for (wxGauge* gauge : {progress.BatchGauge, progress.FileGauge}) {
        EXPECT_EQ(gauge->GetRange(), 100);
        EXPECT_EQ(gauge->GetValue(), 0);
        EXPECT_EQ(gauge->GetSize().GetWidth(), 300);
    }
    EXPECT_EQ(progress.ByteTotal, 1u);
    EXPECT_EQ(progress.LastPercent, 0);
    EXPECT_TRUE(progress.GetIcon().IsOk());
}

TEST(ProgressDialog, ScreenOrderIsBatchLabelBatchGaugeItemLabelFileGauge) {
    ProgressDialog progress("Copying sortcodes...");
    const int batchLabel = progress.BatchLabel->GetPosition().y;
    EXPECT_EQ(progress.TimeLeftLabel->GetPosition().y, batchLabel);
    const int batchGauge = progress.BatchGauge->GetPosition().y;
    const int itemLabel = progress.ItemLabel->GetPosition().y;
    const int fileGauge = progress.FileGauge->GetPosition().y;
    EXPECT_LT(batchLabel, batchGauge);
    EXPECT_LT(batchGauge, itemLabel);
    EXPECT_LT(itemLabel, fileGauge);
}

TEST(ProgressDialog, EngineReportsMoveTheFileGaugeOnlyWhenThePercentageChanges) {
    ProgressDialog progress("Converting...");
    progress.FileGauge->SetValue(100); // the previous item's last value
    progress.LastPercent = 100;
    progress.ByteTotal = 8000;

    progress.Report(40); // 0 %: differs from the last shown
    EXPECT_EQ(progress.FileGauge->GetValue(), 0);
    progress.FileGauge->SetValue(7); // a change the engine did not make stays: 0 % is not new
    progress.Report(79);
    EXPECT_EQ(progress.FileGauge->GetValue(), 7);
    progress.Report(4000);
    EXPECT_EQ(progress.FileGauge->GetValue(), 50);
    EXPECT_EQ(progress.LastPercent, 50);
    progress.Report(8000);
    EXPECT_EQ(progress.FileGauge->GetValue(), 100);
}

TEST(ProgressDialog, FilesBeyondFourGibibytesGiveWholePercentages) {
    ProgressDialog progress("Converting...");
    progress.ByteTotal = 2 * 6'000'000'000ull; // an index read twice
    progress.Report(6'000'000'000ull + 3'000'000'000ull);
    EXPECT_EQ(progress.FileGauge->GetValue(), 75);
}

namespace {

// The window as the X server holds it: what the user sees, not what the program meant to draw.
wxImage OnScreen(ProgressDialog& window) {
    const wxSize size = window.GetSize();
    wxWindowDC screen(&window);
    wxBitmap bitmap(size.x, size.y);
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    memory.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

wxColour PixelAt(const wxImage& picture, int x, int y) {
    return wxColour(picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y));
}

// How many pixels of a gauge's middle row differ from its empty right end: the filled part.
int FilledLength(const wxImage& picture, const wxGauge& gauge) {
    const wxRect bar = gauge.GetRect();
    const int y = bar.y + bar.height / 2;
    const wxColour empty = PixelAt(picture, bar.GetRight() - 2, y);
    int filled = 0;
    for (int x = bar.x + 2; x < bar.GetRight() - 2; ++x) {
        filled += PixelAt(picture, x, y) != empty;
    }
    return filled;
}

size_t ColoursIn(const wxImage& picture, const wxRect& area) {
    std::set<unsigned long> colours;
    for (int y = area.y; y < area.GetBottom(); ++y) {
        for (int x = area.x; x < area.GetRight(); ++x) {
            colours.insert(PixelAt(picture, x, y).GetRGB());
        }
    }
    return colours.size();
}

// Tests of other programs share the display, and without a window manager their windows open in
// the top left corner: this window goes to the bottom right, where it is not covered.
void MoveOutOfTheWay(ProgressDialog& progress) {
    const wxSize corner = wxGetDisplaySize() - progress.GetSize() - wxSize(20, 20);
    progress.Move(corner.x, corner.y);
}

// An engine's work on an item: a report after every record, the program busy in between and
// looking at no events. Ends at the given percentage.
void WorkUpTo(ProgressDialog& progress, int percent) {
    for (int done = progress.LastPercent + 1; done <= percent; ++done) {
        wxMilliSleep(5);
        progress.Report(static_cast<uint64_t>(done) * 10);
    }
}

} // namespace

// The batch drivers and engines run outside the event loop; only the window's own updates may
// bring it to the screen. The window appears once the X server has mapped it, and the toolkit
// paces its frames, so the picture may lag a frame or two behind the last change (longer on a
// busy machine).
TEST(ProgressDialogOnScreen, IsDrawnAndItsFileGaugeMovesWhileTheProgramNeverYields) {
    ProgressDialog progress("Converting...");
    progress.BatchGauge->SetRange(2);
    MoveOutOfTheWay(progress);
    progress.Show(true);
    progress.BatchLabel->SetLabel("File 1 out of 2");
    progress.BatchGauge->SetValue(1);
    progress.ItemLabel->SetLabel("Block-1");
    progress.ByteTotal = 1000;

    // The first reports bring the driver's changes to the screen: the batch gauge half full.
    const int width = progress.FileGauge->GetSize().x;
    wxImage early;
    do {
        WorkUpTo(progress, progress.LastPercent + 1);
        early = OnScreen(progress);
    } while (std::abs(FilledLength(early, *progress.BatchGauge) - width / 2) > width / 10 &&
             progress.LastPercent < 50);
    EXPECT_NEAR(FilledLength(early, *progress.BatchGauge), width / 2, width / 10);
    // Text on the window's background, not a black or empty rectangle.
    EXPECT_GT(ColoursIn(early, progress.BatchLabel->GetRect()), 2u);
    EXPECT_GT(ColoursIn(early, progress.ItemLabel->GetRect()), 2u);
    const int earlyFill = FilledLength(early, *progress.FileGauge);
    EXPECT_LE(earlyFill, width * progress.LastPercent / 100 + 2);

    // The work goes on until the screen shows the file gauge 35 % further on, however long a
    // busy machine lags behind; the picture is never ahead of the work.
    const int laterGoal = earlyFill + width * 35 / 100;
    wxImage later;
    int laterFill = 0;
    do {
        WorkUpTo(progress, progress.LastPercent + 1);
        later = OnScreen(progress);
        laterFill = FilledLength(later, *progress.FileGauge);
        ASSERT_LE(laterFill, width * progress.LastPercent / 100 + 2);
    } while (laterFill < laterGoal && progress.LastPercent < 100);
    EXPECT_GE(laterFill, laterGoal) << "the file gauge on screen stayed behind the work";
    EXPECT_NEAR(FilledLength(later, *progress.BatchGauge), width / 2, width / 10);
}

namespace {

// Real input, as a user's hand makes it: events the X server queues for the program, which
// reads them only when it next looks at its queue (the toolkit's own simulator dispatches them
// at once). Made through the XTest extension, loaded at run time.
class UserHand {
public:
    UserHand() {
        m_x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        m_xtest = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!m_x11 || !m_xtest) {
            return;
        }
        m_open = Load<void* (*)(const char*)>(m_x11, "XOpenDisplay");
        m_close = Load<int (*)(void*)>(m_x11, "XCloseDisplay");
        m_sync = Load<int (*)(void*, int)>(m_x11, "XSync");
        m_keycode = Load<unsigned char (*)(void*, unsigned long)>(m_x11, "XKeysymToKeycode");
        m_motion =
            Load<int (*)(void*, int, int, int, unsigned long)>(m_xtest, "XTestFakeMotionEvent");
        m_button =
            Load<int (*)(void*, unsigned, int, unsigned long)>(m_xtest, "XTestFakeButtonEvent");
        m_key = Load<int (*)(void*, unsigned, int, unsigned long)>(m_xtest, "XTestFakeKeyEvent");
        // The program's own connection, through the toolkit's display (loaded already).
        m_programDisplay = Load<void* (*)()>(RTLD_DEFAULT, "gdk_display_get_default");
        m_programSync = Load<void (*)(void*)>(RTLD_DEFAULT, "gdk_display_sync");
        if (m_open && m_close && m_sync && m_keycode && m_motion && m_button && m_key &&
            m_programDisplay && m_programSync && m_programDisplay()) {
            m_display = m_open(nullptr);
        }
    }
    ~UserHand() {
        if (m_display) {
            m_close(m_display);
        }
        for (void* library : {m_xtest, m_x11}) {
            if (library) {
                dlclose(library);
            }
        }
    }
    UserHand(const UserHand&) = delete;
    UserHand& operator=(const UserHand&) = delete;

    bool Usable() const { return m_display != nullptr; }

    // Clicks at a point of the screen, then presses Return, Space and Escape.
    void ClickAndType(const wxPoint& at) {
        m_motion(m_display, -1, at.x, at.y, 0);
        m_button(m_display, 1, 1, 0);
        m_button(m_display, 1, 0, 0);
        for (unsigned long keysym : {0xff0dul, 0x20ul, 0xff1bul}) {
            const unsigned keycode = m_keycode(m_display, keysym);
            m_key(m_display, keycode, 1, 0);
            m_key(m_display, keycode, 0, 0);
        }
        m_sync(m_display, 0); // the server has queued them for the program
        // The reply to the program's own round trip comes after every event queued for it
        // before: the input has reached the program, unread by the toolkit's handlers.
        m_programSync(m_programDisplay());
    }

private:
    template <typename Function> static Function Load(void* library, const char* name) {
        return reinterpret_cast<Function>(dlsym(library, name));
    }

    void* m_x11 = nullptr;
    void* m_xtest = nullptr;
    void* m_display = nullptr;
    void* (*m_open)(const char*) = nullptr;
    int (*m_close)(void*) = nullptr;
    int (*m_sync)(void*, int) = nullptr;
    unsigned char (*m_keycode)(void*, unsigned long) = nullptr;
    int (*m_motion)(void*, int, int, int, unsigned long) = nullptr;
    int (*m_button)(void*, unsigned, int, unsigned long) = nullptr;
    int (*m_key)(void*, unsigned, int, unsigned long) = nullptr;
    void* (*m_programDisplay)() = nullptr;
    void (*m_programSync)(void*) = nullptr;
};

// Counts the mouse and key events that reach any handler of the program while it lives.
class InputCounter : public wxEventFilter {
public:
    InputCounter() { wxEvtHandler::AddFilter(this); }
    ~InputCounter() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override {
        if (dynamic_cast<wxMouseEvent*>(&event) || dynamic_cast<wxKeyEvent*>(&event)) {
            ++Count;
        }
        return Event_Skip;
    }

    int Count = 0;
};

} // namespace

TEST(ProgressDialogOnScreen, InputDuringTheBatchReachesNothingNowOrLater) {
    UserHand hand;
    if (!hand.Usable()) {
        GTEST_SKIP() << "no XTest on this display";
    }
    ProgressDialog progress("Converting...");
    MoveOutOfTheWay(progress);
    progress.Show(true);
    const wxPoint middle = progress.GetScreenRect().GetPosition() + progress.GetSize() / 2;
    InputCounter input;

    // The hand reaches the program at all: the event loop would hand its input out.
    hand.ClickAndType(middle);
    wxYield();
    ASSERT_GT(input.Count, 0);

    // During a batch the window's updates take it off the queue, and nothing sees it.
    input.Count = 0;
    progress.ByteTotal = 100;
    hand.ClickAndType(middle);
    progress.Report(30);
    EXPECT_EQ(input.Count, 0);
    wxYield(); // a later event loop (a question box's) finds none of it waiting
    EXPECT_EQ(input.Count, 0);
    EXPECT_EQ(progress.FileGauge->GetValue(), 30);
}

TEST(ProgressDialogOnScreen, ClosingTheWindowDoesNotEndOrHideIt) {
    ProgressDialog progress("Copying sortcodes...");
    progress.Show(true);
    EXPECT_FALSE(progress.Close());
    EXPECT_TRUE(progress.IsShown());
}
#endif
