// Printing through the test printer, and help pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/host.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/toolkit_fixture.h"

namespace {

namespace fs = std::filesystem;

// Checks printing by sending jobs to a test printer that writes a PDF, then comparing the recorded
// job and the file's bytes with what was drawn; help pages are checked through the list of opened
// documents. A job runs from StartPrinting to StopPrinting, with pairs of StartPrinterDrawing and
// StopDrawing inside it. The files go into a temporary folder that TearDown deletes with
// everything in it.
class LayerPrinting : public k29::testing::FreshToolkitTest {
 protected:
  void SetUp() override {
    FreshToolkitTest::SetUp();
    // The process number keeps test processes running at the same time out of one another's
    // folder.
    dir_ = fs::temp_directory_path() / ("k29_layer_print_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    FreshToolkitTest::TearDown();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

// Binary mode keeps the PDF's bytes as they are. A file that cannot be opened reads as an empty
// string.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The search resumes one character after the last match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(LayerPrinting, WithoutADefaultPrinterNothingCanBePrinted) {
  EXPECT_EQ(plat::DefaultPrinterName(), "");
  EXPECT_EQ(plat::PrinterPageWidth(), 0);
  EXPECT_EQ(plat::PrinterPageHeight(), 0);
  EXPECT_EQ(plat::PrinterResolution(), 0);
  EXPECT_FALSE(plat::StartPrinting("Print"));
  EXPECT_FALSE(plat::StartPrinterDrawing());
  // Stopping with no job started must be harmless and record nothing.
  plat::StopPrinting();
  EXPECT_TRUE(plat::test::PrintedJobs().empty());
}

TEST_F(LayerPrinting, AOnePageJobWithImageLinesAndTextBecomesAPdfPage) {
  const fs::path pdf = dir_ / "sheet.pdf";
  plat::test::UsePdfPrinter(pdf.string(), 2400, 3300, 300, "Office Laser");
  EXPECT_EQ(plat::DefaultPrinterName(), "Office Laser");
  EXPECT_EQ(plat::PrinterPageWidth(), 2400);
  EXPECT_EQ(plat::PrinterPageHeight(), 3300);
  EXPECT_EQ(plat::PrinterResolution(), 300);

  plat::CreateImage(1000, 300, 200, 0x00D8E9EC);
  ASSERT_TRUE(plat::LoadFont(2713, "Arial", 32));
  ASSERT_TRUE(plat::StartPrinting("Print"));
  ASSERT_TRUE(plat::StartPrinterDrawing());
  EXPECT_TRUE(plat::IsDrawing());
  // The 300 x 200 image is stretched eightfold both ways, to 2400 x 1600 printer pixels.
  plat::DrawImage(1000, 0, 100, 2400, 1600);
  plat::SetDrawingFont(2713);
  // A 32-point font is as many printer pixels high as it has display pixels: about
  // 43, not the 133 a 300-dpi point size would give.
  EXPECT_GT(plat::TextHeight(), 35);
  EXPECT_LT(plat::TextHeight(), 60);
  EXPECT_GT(plat::TextWidth("Status Sheet"), 100);
  plat::DrawText(59, 59, "Status Sheet - K29 Engine Management", 0);
  plat::StopDrawing();
  ASSERT_TRUE(plat::StartPrinterDrawing());   // the same page again
  // The line ends at 2341 = 2400 - 59, which leaves the same margin on the right as on the left.
  plat::DrawLine(59, 141, 2341, 141, 255);
  plat::StopDrawing();
  plat::StopPrinting();

  ASSERT_EQ(plat::test::PrintedJobs().size(), 1u);
  const plat::test::PrintedJob& job = plat::test::PrintedJobs()[0];
  EXPECT_EQ(job.name, "Print");
  EXPECT_EQ(job.pages, 1);
  EXPECT_EQ(job.images, 1);
  EXPECT_EQ(job.lines, 1);
  ASSERT_EQ(job.texts.size(), 1u);
  EXPECT_EQ(job.texts[0], "Status Sheet - K29 Engine Management");

  ASSERT_TRUE(fs::exists(pdf));
  const std::string bytes = ReadAll(pdf);
  // Searching backwards from position 0 can match at the very start alone, so this tests the
  // file's first bytes.
  EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
  // The character after "/Page" is part of each pattern so that the page tree's "/Type /Pages" is
  // not counted as a page.
  EXPECT_EQ(CountOf(bytes, "/Type /Page\n") + CountOf(bytes, "/Type /Page\r") +
                CountOf(bytes, "/Type /Page "),
            1);
  // 2400 x 3300 pixels at 300 dpi: an 8 x 11 inch page of 576 x 792 points.
  EXPECT_NE(bytes.find("/MediaBox [0 0 576.0"), std::string::npos);
  // The patterns stop after the first decimal, so further digits may follow.
  EXPECT_NE(bytes.find(" 792.0"), std::string::npos);
}

TEST_F(LayerPrinting, StoppingAJobWithoutDrawingPrintsNoPage) {
  const fs::path pdf = dir_ / "empty.pdf";
  plat::test::UsePdfPrinter(pdf.string(), 2400, 3300, 300);
  ASSERT_TRUE(plat::StartPrinting("Print"));
  plat::StopPrinting();
  // A job without pages is still recorded, with a page count of 0.
  ASSERT_EQ(plat::test::PrintedJobs().size(), 1u);
  EXPECT_EQ(plat::test::PrintedJobs()[0].pages, 0);
  // Drawing on the printer needs a job.
  EXPECT_FALSE(plat::StartPrinterDrawing());
}

TEST_F(LayerPrinting, HelpTopicsOpenThePageBesideTheHelpFileOrTheHelpFileItself) {
  const fs::path help = dir_ / "k29_Manual.chm";
  std::ofstream(help) << "help";
  fs::create_directories(dir_ / "k29_Manual");
  std::ofstream(dir_ / "Acc.htm") << "<html></html>";
  std::ofstream(dir_ / "k29_Manual" / "Idle_Map.htm") << "<html></html>";

  // The topic is looked for beside the help file, then in the folder named like it without its
  // extension; failing both, the help file itself is opened.
  EXPECT_TRUE(plat::OpenHelpTopic(help.string(), "Acc.htm"));
  EXPECT_TRUE(plat::OpenHelpTopic(help.string(), "Idle_Map.htm"));
  EXPECT_TRUE(plat::OpenHelpTopic(help.string(), "Missing.htm"));
  // Neither the topic nor this help file exists, so nothing is left to open.
  EXPECT_FALSE(plat::OpenHelpTopic((dir_ / "none.chm").string(), "Missing.htm"));
  const auto& opened = plat::test::OpenedDocuments();
  // Four calls give four entries: the failed one is recorded as well.
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(fs::path(opened[0]), dir_ / "Acc.htm");
  EXPECT_EQ(fs::path(opened[1]), dir_ / "k29_Manual" / "Idle_Map.htm");
  EXPECT_EQ(fs::path(opened[2]), help);
}

}  // namespace
