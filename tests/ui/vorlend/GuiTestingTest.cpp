#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include "GuiTesting.h"
#include "ui/vorlend/SelectChannelDlg.h"

namespace {

int g_answer = 0;

// A dialog the test did not announce must fail the test and return at once: a real modal loop
// would wait for a click that never comes.
TEST(GuiTesting, AnUnexpectedDialogFailsTheTestInsteadOfWaiting) {
    EXPECT_NONFATAL_FAILURE(wxTEST_DIALOG(g_answer = wxMessageBox("Surprise", "Question", wxYES_NO),
                                          wxExpectDismissableModal<SelectChannelDlg>(wxID_OK)),
                            "A message box \"Surprise\" was shown unexpectedly");
    EXPECT_EQ(g_answer, wxCANCEL);
}

TEST(GuiTesting, ADialogThatNeverCameFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(wxTEST_DIALOG(g_answer = 1, wxExpectModal<wxMessageDialog>(wxYES)),
                            "was not shown");
}

} // namespace
