// The print question's default (a PDF file) and the PDF device: the standard Courier faces, which
// every PDF reader carries, so the file needs no embedded font and comes out the same everywhere.

#include "platform/print_device.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace platform {
namespace {

// The installed print question; null makes AskPrinter use the PDF default. It is atomic so it can
// be swapped while another thread asks.
std::atomic<PrintQuestion> g_question{nullptr};

// A4 at 300 pixels per inch.
constexpr int kDpi = 300;
constexpr int kPageWidth = 2480;
constexpr int kPageHeight = 3508;
// Courier's advance is 600/1000 of the em; its ascender (629) and descender (157) fit in one em.
constexpr int kAdvancePerMille = 600;
constexpr int kAscentPerMille = 629;

// Indexed by face_, where bold adds 1 and italic adds 2; the font resource name is /F plus
// face_+1, which Render maps to objects 4 to 7.
const char* const kCourierFaces[4] = {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"};

// One UTF-8 code point at text[i]; a malformed byte stands for itself.
unsigned NextCodePoint(std::string_view text, std::size_t& i) {
    // Bytes C3 A9 give 0x03 from the lead byte, then 0x03<<6 | 0x29 = 0xE9. A cut-off sequence or
    // a bad continuation byte returns the lead byte and advances by one.
    unsigned char c = static_cast<unsigned char>(text[i++]);
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more == 0 || i + more > text.size()) return c;
    unsigned cp = c & (0x3F >> more);
    for (int k = 0; k < more; ++k) {
        unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return c;
        cp = (cp << 6) | (next & 0x3F);
    }
    i += more;
    return cp;
}

// Counts code points with the same decoding PdfString uses, so measured widths match the
// characters drawn.
std::size_t CodePoints(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) NextCodePoint(text, i);
    return count;
}

// A PDF string literal in the Latin-1 range of the standard encoding; other characters become "?".
std::string PdfString(std::string_view text) {
    std::string out = "(";
    for (std::size_t i = 0; i < text.size();) {
        unsigned cp = NextCodePoint(text, i);
        // Control characters, 0x80-0x9F and anything above 0xFF print as "?"; values from 0x80 up
        // are written in three-digit octal, so é (0xE9) becomes \351.
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp > 0xFF) cp = '?';
        if (cp == '(' || cp == ')' || cp == '\\') out += '\\';
        if (cp >= 0x80) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", cp);
            out += octal;
        } else {
            out += static_cast<char>(cp);
        }
    }
    return out + ")";
}

// Converts pixels at 300 per inch to PDF points at 72 per inch: 50 pixels give 12.00.
std::string Points(double pixels) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", pixels * 72.0 / kDpi);
    return buffer;
}

class PdfPrintDevice : public PrintDevice {
public:
    explicit PdfPrintDevice(std::string path) : path_(std::move(path)) {}

    int DpiX() const override { return kDpi; }
    int DpiY() const override { return kDpi; }
    PrintExtent PageSize() const override { return {kPageWidth, kPageHeight}; }

    // The requested face name is ignored, and a weight of 600 or more selects bold. A non-positive
    // height becomes 1, and the Courier face actually used is returned.
    std::string SetFont(const std::string&, int heightPixels, int weight, bool italic) override {
        height_ = heightPixels > 0 ? heightPixels : 1;
        face_ = (weight >= 600 ? 1 : 0) + (italic ? 2 : 0);
        return kCourierFaces[face_];
    }

    // Every character advances 0.6 of the height: 10 characters at 50 pixels measure 300 by 50,
    // with the width truncated to whole pixels.
    PrintExtent TextExtent(std::string_view text) const override {
        return {
            static_cast<int>(CodePoints(text) * static_cast<std::size_t>(height_) * kAdvancePerMille / 1000),
            height_};
    }

    // Starting a document drops the pages of any earlier one.
    bool StartDoc(const std::string& name) override {
        title_ = name;
        pages_.clear();
        inDoc_ = true;
        return true;
    }
    bool StartPage() override {
        if (!inDoc_) return false;
        pages_.emplace_back();
        inPage_ = true;
        return true;
    }
    void TextOut(int x, int y, std::string_view text) override {
        if (!inPage_ || text.empty()) return;
        // y is the top of the text in pixels from the page top, but PDF places the baseline
        // measured from the bottom: at y 100 and height 50 the baseline is 3508 - 131.45 = 3376.55
        // pixels.
        double baseline = kPageHeight - (y + static_cast<double>(height_) * kAscentPerMille / 1000);
        // Each run is its own text object placed at absolute coordinates, so runs do not depend on
        // one another.
        pages_.back() += "BT /F" + std::to_string(face_ + 1) + " " + Points(height_) + " Tf " + Points(x) +
                         " " + Points(baseline) + " Td " + PdfString(text) + " Tj ET\n";
    }
    bool EndPage() override {
        bool was = inPage_;
        inPage_ = false;
        return was;
    }
    bool EndDoc() override {
        if (!inDoc_) return false;
        inDoc_ = inPage_ = false;
        // The file is written only here, in one piece, after the last page.
        return WriteFileAtomic(path_.c_str(), Render(), false);
    }

private:
    std::string Render() const {
        std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        std::vector<std::size_t> offsets;
        // Object numbers follow call order from 1, and offsets records where each object starts
        // for the cross-reference table.
        auto object = [&](const std::string& body) {
            offsets.push_back(pdf.size());
            pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
        };
        // 1 catalog, 2 page tree, 3 info, 4-7 fonts, then a page and its content per page.
        constexpr int kFirstPage = 8;
        object("<< /Type /Catalog /Pages 2 0 R >>");
        std::string kids;
        // Page p is object 8 + 2p and its content stream is 9 + 2p, so two pages list kids 8 and
        // 10.
        for (std::size_t p = 0; p < pages_.size(); ++p) kids += std::to_string(kFirstPage + 2 * p) + " 0 R ";
        object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + " >>");
        object("<< /Title " + PdfString(title_) + " /Producer (halvo) >>");
        for (const char* face : kCourierFaces) {
            object(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + face +
                   " /Encoding /WinAnsiEncoding >>");
        }
        std::string fonts = "<< /F1 4 0 R /F2 5 0 R /F3 6 0 R /F4 7 0 R >>";
        for (std::size_t p = 0; p < pages_.size(); ++p) {
            object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Points(kPageWidth) + " " +
                   Points(kPageHeight) + "] /Resources << /Font " + fonts + " >> /Contents " +
                   std::to_string(kFirstPage + 2 * p + 1) + " 0 R >>");
            object("<< /Length " + std::to_string(pages_[p].size()) + " >>\nstream\n" + pages_[p] +
                   "endstream");
        }
        std::size_t xref = pdf.size();
        // Entry 0 heads the free list; each entry line is exactly 20 bytes, and startxref gives
        // the byte offset of the xref keyword.
        pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
        for (std::size_t offset : offsets) {
            char line[24];
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
            pdf += line;
        }
        pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
               " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return pdf;
    }

    std::string path_;
    std::string title_;
    // The content stream text of each page, which TextOut appends to.
    std::vector<std::string> pages_;
    int height_ = 50;
    int face_ = 0;
    bool inDoc_ = false;
    bool inPage_ = false;
};

}  // namespace

// Asks nothing: it prints to PdfPrintPath with the page range the request carries.
std::optional<PrintChoice> AskPdfFile(const PrintRequest& request) {
    PrintChoice choice;
    choice.printer = PdfPrintPath();
    choice.description = "PDF file " + choice.printer;
    choice.device = OpenPdfPrintDevice(choice.printer);
    choice.fromPage = request.fromPage;
    choice.toPage = request.toPage;
    return choice;
}

// Returns the previous question so that a caller can put it back; null restores the PDF default.
PrintQuestion SetPrintQuestion(PrintQuestion question) {
    return g_question.exchange(question);
}

std::optional<PrintChoice> AskPrinter(const PrintRequest& request) {
    PrintQuestion question = g_question.load();
    return question ? question(request) : AskPdfFile(request);
}

std::unique_ptr<PrintDevice> OpenPdfPrintDevice(const std::string& path) {
    return std::make_unique<PdfPrintDevice>(path);
}

std::string PdfPrintPath() {
    // A non-empty HALVO_PRINT_TO wins; otherwise the process id and a counter starting at 1 keep
    // each print's file name distinct.
    const char* asked = std::getenv("HALVO_PRINT_TO");
    if (asked && *asked) return asked;
    static std::atomic<int> counter{0};
    return TempDir() + "/halvo-print-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".pdf";
}

}  // namespace platform
