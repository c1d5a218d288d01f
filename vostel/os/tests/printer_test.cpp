// PRINTER: line and page breaking on a recording device with round numbers (1 mm = 10 pixels,
// cells of 10 x 20), the refused margins, a cancelled dialog, and whole jobs into real PDF files
// read back with poppler's tools.

#include "vostel/os/printer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testing/command_output.h"
#include "vostel/os/assert.h"
#include "vostel/os/tests/os_sandbox.h"

namespace {

// Every TextOut as "page:column,row:text", columns and rows counted from the 10 mm margins.
std::vector<std::string>* g_drawn = nullptr;
// Counts StartPage calls. TextOut prefixes each record with it, so the first page of a job is 1.
int g_pagesStarted = 0;

class RecordingDevice : public platform::PrintDevice {
public:
    // 254 dpi is 10 pixels per millimetre, so the 10 mm margins sit at pixel 100, which TextOut
    // subtracts.
    int DpiX() const override { return 254; }
    int DpiY() const override { return 254; }
    platform::PrintExtent PageSize() const override { return {1000, 1000}; }
    std::string SetFont(const std::string& face, int, int, bool) override { return face; }
    platform::PrintExtent TextExtent(std::string_view text) const override {
        int chars = 0;
        // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so the two bytes of
        // an umlaut make one 10-pixel cell. Every cell is 10 x 20.
        for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
        return {10 * chars, 20};
    }
    bool StartDoc(const std::string&) override { return true; }
    bool StartPage() override {
        ++g_pagesStarted;
        return true;
    }
    void TextOut(int x, int y, std::string_view text) override {
        // Turns pixels into cells from the margin: x = 180 gives column 8, and y = 120 gives row
        // 1.
        g_drawn->push_back(std::to_string(g_pagesStarted) + ":" + std::to_string((x - 100) / 10) + "," +
                           std::to_string((y - 100) / 20) + ":" + std::string(text));
    }
    bool EndPage() override { return true; }
    bool EndDoc() override { return true; }
};

// Answers with the recorder; a person keeps the offered page range, or picks the selection when offered.
std::optional<platform::PrintChoice> RecordingQuestion(const platform::PrintRequest& request) {
    // Echoes the offered range and selection flag. It returns a new RecordingDevice inside the
    // choice as a unique_ptr, and "recorder" as the destination name.
    platform::PrintChoice choice;
    choice.fromPage = request.fromPage;
    choice.toPage = request.toPage;
    choice.selectionOnly = request.selection;
    choice.device = std::make_unique<RecordingDevice>();
    choice.printer = "recorder";
    return choice;
}

std::optional<platform::PrintChoice> CancelledQuestion(const platform::PrintRequest&) {
    // An empty optional is how the question reports a cancelled dialog.
    return std::nullopt;
}

class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // RecordingDevice appends to this fixture's vector through g_drawn. The previous question
        // is kept and put back in TearDown.
        g_drawn = &drawn_;
        g_pagesStarted = 0;
        previous_ = platform::SetPrintQuestion(RecordingQuestion);
    }
    void TearDown() override {
        platform::SetPrintQuestion(previous_);
        g_drawn = nullptr;
    }
    // A job with 10 mm margins on every side but the bottom one given: 80 columns, and rows down
    // to 900 - bottom*10 pixels.
    std::vector<std::string> Job(const std::string& text, int bottom = 10, int keepColumn = 0,
                                 int right = 10) {
        // The steps run in this order: dialog, font, margins, StartDoc, NewPage, Print, EndDoc.
        // The page is 1000 pixels wide, so 1000 - 100 - 100 = 800 pixels gives 80 columns of 10.
        PRINTER printer;
        EXPECT_EQ(printer.PrinterDialog(nullptr, nullptr, nullptr, 0, 1, 0, 0), 1);
        printer.SetFont("Courier New", 12, 0, 0);
        printer.SetMargins(10, 10, right, bottom);
        // A non-zero keepColumn makes a line feed keep the column instead of returning to the
        // margin.
        printer.StartDoc("ORDER", keepColumn);
        printer.NewPage();
        result_ = printer.Print(text.c_str(), static_cast<int>(text.size()));
        EXPECT_EQ(printer.EndDoc(), 1);
        // Returns a copy of drawn_, which keeps growing across jobs until the caller clears it.
        return drawn_;
    }
    std::vector<std::string> drawn_;
    int result_ = -1;
    platform::PrintQuestion previous_ = nullptr;
};

TEST_F(PrinterTest, LinesTabsAndControlCharacters) {
    const std::string eighty(80, 'a');
    struct Case {
        const char* name;
        std::string text;
        int keepColumn;
        std::vector<std::string> drawn;
    };
    // Tabs stop at columns 8, 16 and so on: "abc" ends at 3, so X lands at 8. "abcdefgh" already
    // ends on 8, so X moves to 16. In the UTF-8 case, 79 'd's plus "ä" fill the 80 cells and "ö"
    // wraps. SOH and ESC are dropped, so b follows a at column 1.
    const Case cases[] = {
        {"a run that exactly fills the line stays on it", eighty, 0, {"1:0,0:" + eighty}},
        {"one more wraps one character", eighty + "b", 0, {"1:0,0:" + eighty, "1:0,1:b"}},
        {"a long run in pieces",
         std::string(200, 'c'),
         0,
         {"1:0,0:" + std::string(80, 'c'), "1:0,1:" + std::string(80, 'c'), "1:0,2:" + std::string(40, 'c')}},
        {"characters are not cut in two",
         std::string(79, 'd') + "\xC3\xA4\xC3\xB6",
         0,
         {"1:0,0:" + std::string(79, 'd') + "\xC3\xA4", "1:0,1:\xC3\xB6"}},
        {"tab stops every eight cells", "abc\tX\tY", 0, {"1:0,0:abc", "1:8,0:X", "1:16,0:Y"}},
        {"a tab on a stop moves to the next", "abcdefgh\tX", 0, {"1:0,0:abcdefgh", "1:16,0:X"}},
        {"backspace reaches the first column", "a\bb", 0, {"1:0,0:a", "1:0,0:b"}},
        {"backspace at the margin stays", "\b\bz", 0, {"1:0,0:z"}},
        {"line feed returns to the margin", "ab\ncd", 0, {"1:0,0:ab", "1:0,1:cd"}},
        {"line feed keeps the column when asked", "ab\ncd", 1, {"1:0,0:ab", "1:2,1:cd"}},
        {"carriage return", "abc\rX", 0, {"1:0,0:abc", "1:0,0:X"}},
        {"form feed starts a page", "a\fb", 0, {"1:0,0:a", "2:0,0:b"}},
        {"other controls are dropped", std::string("a\x01\x1b") + "b", 0, {"1:0,0:a", "1:1,0:b"}},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty record and page count, because the fixture is shared
        // across the loop.
        drawn_.clear();
        g_pagesStarted = 0;
        EXPECT_EQ(Job(c.text, 10, c.keepColumn), c.drawn) << c.name;
        EXPECT_EQ(result_, 1) << c.name;
    }
}

TEST_F(PrinterTest, PagesBreakBeforeALineWouldReachTheBottomMargin) {
    // Bottom edge at 1000 - 250 = 750: rows 0..31 end at 740, row 32 would straddle it.
    std::string text;
    for (int i = 0; i < 33; ++i) text += "L" + std::to_string(i) + "\n";
    auto drawn = Job(text, 25);
    // Each of the 33 lines is one record: none wraps.
    ASSERT_EQ(drawn.size(), 33u);
    EXPECT_EQ(drawn[31], "1:0,31:L31");
    EXPECT_EQ(drawn[32], "2:0,0:L32");
    // Ending exactly at the bottom starts no empty page.
    EXPECT_EQ(g_pagesStarted, 2);
}

TEST_F(PrinterTest, MarginsWithoutRoomForOneCellAreRefused) {
    halvo::AssertCounter reports;
    // 10 mm left, 89.5 mm right would leave 5 pixels: the line-filling loop would never place a character.
    EXPECT_TRUE(Job("abc", 10, 0, 90).empty());
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(reports.Last().condition, "this->Margins.right-this->Margins.left>=this->Cell.cx");
    // A bottom margin past the top one leaves no line: nothing printed, no page per run.
    drawn_.clear();
    g_pagesStarted = 0;
    // A 95 mm bottom margin puts the bottom edge at 1000 - 950 = 50 pixels, above the top at 100.
    // Print returns 0, and only the page from NewPage is started.
    EXPECT_TRUE(Job("a\nb\nc", 95).empty());
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(g_pagesStarted, 1);
    EXPECT_EQ(reports.Last().condition, "this->Margins.bottom-this->Margins.top>=this->Cell.cy");
}

TEST_F(PrinterTest, CancelledDialogAndMissingDeviceSayNo) {
    platform::SetPrintQuestion(CancelledQuestion);
    halvo::AssertCounter reports;
    PRINTER printer;
    // After a cancelled dialog, Print reports "this->hDC", EndDoc returns 0, PrintOrderText
    // returns 0, and nothing is drawn.
    EXPECT_EQ(printer.PrinterDialog(nullptr, nullptr, nullptr, 0, 1, 0, 0), 0);
    EXPECT_EQ(printer.Print("text"), 0);
    EXPECT_EQ(reports.Last().condition, "this->hDC");
    EXPECT_EQ(printer.EndDoc(), 0);
    EXPECT_EQ(PrintOrderText(nullptr, "text"), 0);
    EXPECT_TRUE(drawn_.empty());
}

TEST_F(PrinterTest, PageRangeComesBack) {
    PRINTER printer;
    int from = 2, to = 5;
    // RecordingQuestion echoes the offered range, so the pointers come back as 2 and 5, and
    // Destination is the printer the choice named.
    ASSERT_EQ(printer.PrinterDialog(nullptr, &from, &to, 3, 1, 1, 0), 1);
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, 5);
    EXPECT_EQ(printer.Destination(), "recorder");
    printer.EndDoc();
    // Only the selection: the current page both ways.
    ASSERT_EQ(printer.PrinterDialog(nullptr, &from, &to, 3, 1, 1, 1), 1);
    EXPECT_EQ(from, 3);
    EXPECT_EQ(to, 3);
}

// ---- Real PDF files

bool HaveTool(const char* tool) {
    // Runs command -v through the shell. Exit status 0 means the tool is on PATH.
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class PdfPrintTest : public OsSandboxTest {};

TEST_F(PdfPrintTest, MultiPageTextComesBackInOrderWithinTheMarginsInAFixedPitchFont) {
    for (const char* tool : {"pdftotext", "pdffonts", "pdfinfo"}) {
        if (!HaveTool(tool))
            GTEST_SKIP() << tool << " is missing (Debian poppler-utils; ./run deps installs it)";
    }
    const std::string pdf = Path("order.pdf");
    // HALVO_PRINT_TO sends the whole job to a PDF file at this path.
    Set("HALVO_PRINT_TO", pdf);
    // 150 numbered lines, some longer than a line, with a form feed in the middle.
    std::string text;
    for (int i = 1; i <= 150; ++i) {
        text += "Line " + std::to_string(i) + (i % 10 == 0 ? " " + std::string(90, 'w') : "") + "\r\n";
        if (i == 75) text += "\f";
    }
    ASSERT_EQ(PrintOrderText(nullptr, text.c_str()), 1);

    std::string info = testing_support::CommandOutput("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("ORDER"), std::string::npos) << info;
    std::smatch pages;
    ASSERT_TRUE(std::regex_search(info, pages, std::regex("Pages:\\s+(\\d+)")));
    EXPECT_GE(std::stoi(pages[1]), 4);

    // Every line in order, none lost.
    std::istringstream layout(testing_support::CommandOutput("pdftotext -layout '" + pdf + "' -"));
    int next = 1;
    for (std::string line; std::getline(layout, line);) {
        std::smatch m;
        // next moves on only when the number it expects is found, so a lost or misplaced line
        // leaves it short of 151.
        if (std::regex_search(line, m, std::regex("^\\s*Line (\\d+)")) && std::stoi(m[1]) == next) ++next;
    }
    EXPECT_EQ(next, 151);

    // Positions in points: margins 25, 25, 15 and 20 mm of an A4 page (595 x 842).
    std::string bbox = testing_support::CommandOutput("pdftotext -bbox '" + pdf + "' -");
    std::regex word("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\"");
    // Points per millimetre. Each bound allows one point of slack.
    const double mm = 72 / 25.4;
    int words = 0;
    for (std::sregex_iterator it(bbox.begin(), bbox.end(), word), end; it != end; ++it, ++words) {
        double xMin = std::stod((*it)[1]), yMin = std::stod((*it)[2]);
        double xMax = std::stod((*it)[3]), yMax = std::stod((*it)[4]);
        EXPECT_GE(xMin, 25 * mm - 1);
        EXPECT_LE(xMax, 595.28 - 15 * mm + 1);
        EXPECT_GE(yMin, 25 * mm - 1);
        EXPECT_LE(yMax, 841.89 - 20 * mm + 1);
    }
    EXPECT_GT(words, 150);

    std::string fonts = testing_support::CommandOutput("pdffonts '" + pdf + "'");
    EXPECT_NE(fonts.find("Courier"), std::string::npos) << fonts;
}

TEST_F(PdfPrintTest, UnwritableDestinationIsReportedNotClaimed) {
    Set("HALVO_PRINT_TO", Path("no-such-folder/order.pdf"));
    // A destination folder that does not exist makes the job return 0.
    EXPECT_EQ(PrintOrderText(nullptr, "text"), 0);
}

TEST_F(PdfPrintTest, DefaultFileLandsInTheTemporaryFolder) {
    // With HALVO_PRINT_TO empty, the file goes to the sandbox temp folder under a name starting
    // with halvo-print-.
    Set("HALVO_PRINT_TO", "");
    PRINTER printer;
    ASSERT_EQ(printer.PrinterDialog(nullptr, nullptr, nullptr, 0, 1, 0, 0), 1);
    EXPECT_EQ(printer.Destination().rfind(Path("temp") + "/halvo-print-", 0), 0u) << printer.Destination();
}

}  // namespace
