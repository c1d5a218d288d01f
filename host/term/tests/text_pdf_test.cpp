// Printer data as lines, and PDF files written directly and on the print queue's thread.

#include "host/term/text_pdf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "host/term/tests/offscreen_application.h"
#include "testing/scratch_folder.h"

using namespace halvoterm;

namespace {

// Fonts need an application object; no display is needed for PDF files.
using halvotermtest::NeedApplication;

TEST(PrinterLines, LinesPagesAndControls) {
    const QStringList lines = PrinterLines("one\r\ntwo\x01\x1b\n\fthree\tx\ncaf\xe9\n\n");
    const QStringList expected = {"one", "two", "\f", "three   x", QString::fromUtf8("caf\u00e9"), ""};
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(PrinterLines("").isEmpty());
}

class TextPdf : public ScratchDirTest {};

TEST_F(TextPdf, WrittenDirectlyOrOnAQueueThatRefusesWhenFull) {
    NeedApplication();
    QStringList many;
    for (int i = 0; i < 300; ++i) many << QStringLiteral("line %1").arg(i);
    many << QStringLiteral("\f") << QStringLiteral("after the form feed");
    ASSERT_TRUE(WriteTextPdf(QString::fromStdString(Path("direct.pdf")), many, "t"));
    EXPECT_EQ(Slurp(Path("direct.pdf")).rfind("%PDF", 0), 0u);
    EXPECT_FALSE(WriteTextPdf(QString::fromStdString(Path("no/such/folder/x.pdf")), many, "t"));

    {
        PdfPrintQueue queue;
        int accepted = 0;
        for (int i = 0; i < 20; ++i)
            accepted +=
                queue.Add(QString::fromStdString(Path("q" + std::to_string(i) + ".pdf")), many, "t") ? 1 : 0;
        EXPECT_GE(accepted, 4);
        EXPECT_LT(accepted, 20) << "a full queue refuses jobs";
    }  // the queue finishes its jobs before it goes
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        if (entry.path().extension() == ".pdf") ++files;
    EXPECT_GE(files, 5);
}

}  // namespace
