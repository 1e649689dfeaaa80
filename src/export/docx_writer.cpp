/*
 * Writes TDocumentContent as a .docx: WordprocessingML built as strings, packed with three package
 * parts into a zip by Poco and saved through SaveDocumentBytes. DocxDocumentXml sizes each table's
 * columns from its cell texts. It turns the whole document landscape when any table is wider than
 * the portrait text width. A table that still does not fit is split into parts that each repeat
 * the title columns. Every text goes through XmlText before it enters the XML.
 */
#include "export/docx_writer.h"

#include <Poco/DateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "export/document_file.h"

namespace orvanta {

namespace {

// Sizes in twentieths of a point. A4 with 2 cm margins.
constexpr int kPageShort = 11906, kPageLong = 16838, kMargin = 1134;
// These are the text widths between the margins: 11906 − 2 × 1134 = 9638 twips in portrait and
// 16838 − 2 × 1134 = 14570 in landscape.
constexpr int kPortraitWidth = kPageShort - 2 * kMargin, kLandscapeWidth = kPageLong - 2 * kMargin;
// 12 pt: a Chinese character is a whole em (240). An ASCII one is half an em in 宋体, but a reader that
// lacks 宋体 (LibreOffice on Linux) sets digits in a fallback font up to 0.65 em wide: 160 keeps a
// number on one line in either.
constexpr int kWideTwips = 240, kAsciiTwips = 160, kCellMargin = 80, kMinColumn = 600;
constexpr int kBodySize = 24, kTitleSize = 32;  // half-points: 12 pt and 16 pt
constexpr const char* kHeadingFill = "DDE4FF";

constexpr const char* kFontProperties =
    "<w:rFonts w:ascii=\"宋体\" w:hAnsi=\"宋体\" w:eastAsia=\"宋体\" w:cs=\"宋体\"/>";

// Every run names 宋体 for all four font slots and sets the size for both normal and complex
// scripts, so each text gets the same font whatever its script.
std::string Run(std::string_view text, bool bold, int halfPoints) {
    std::string xml = "<w:r><w:rPr>";
    xml += kFontProperties;
    if (bold) xml += "<w:b/><w:bCs/>";
    xml += "<w:sz w:val=\"" + std::to_string(halfPoints) + "\"/><w:szCs w:val=\"" +
           std::to_string(halfPoints) + "\"/><w:lang w:eastAsia=\"zh-CN\"/></w:rPr>";
    // Each '\n' becomes a <w:br/> between <w:t> pieces, so a multi-line cell stays one run. An
    // empty text gives one empty <w:t>.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        // When end is npos, end - start is huge and substr simply takes the rest of the text.
        xml += "<w:t xml:space=\"preserve\">" + XmlText(text.substr(start, end - start)) + "</w:t>";
        if (end == std::string_view::npos) break;
        xml += "<w:br/>";
        start = end + 1;
    }
    return xml + "</w:r>";
}

struct TParagraphStyle {
    const char* Align = "center";
    bool Bold = false;
    int Size = kBodySize;
    bool KeepWithNext = false;
    bool Tight = false;  // no space after (cells)
};

std::string Paragraph(std::string_view text, const TParagraphStyle& style) {
    std::string xml = "<w:p><w:pPr>";
    if (style.KeepWithNext) xml += "<w:keepNext/>";
    // Cells get no space after their paragraph, while other paragraphs get 120 twips (6 pt).
    xml += style.Tight ? "<w:spacing w:before=\"0\" w:after=\"0\"/>"
                       : "<w:spacing w:before=\"0\" w:after=\"120\"/>";
    xml += std::string("<w:jc w:val=\"") + style.Align + "\"/></w:pPr>";
    // An empty text gives a paragraph with no run, which DocxDocumentXml uses as a blank line
    // after each table part.
    if (!text.empty()) xml += Run(text, style.Bold, style.Size);
    return xml + "</w:p>";
}

std::vector<int> ColumnWidths(const TDocumentTable& table) {
    std::vector<int> widths(table.ColumnCount(), kMinColumn);
    // Each column is as wide as its widest line plus both cell margins and 60 twips, never below
    // kMinColumn. So "12.50" needs 5 × 160 + 160 + 60 = 1020, and "班级" needs 2 × 240 + 220 = 700.
    for (const std::vector<TDocumentCell>& row : table.Rows)
        for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], static_cast<int>(LineWidth(row[c].Text, kAsciiTwips, kWideTwips)) + 2 * kCellMargin + 60);
    return widths;
}

int Sum(const std::vector<int>& widths, const std::vector<std::size_t>& columns) {
    int total = 0;
    for (std::size_t c : columns) total += widths[c];
    return total;
}

// The columns of each part of a table the page cannot hold at once: the title columns, then as many
// of the others as fit (at least one).
std::vector<std::vector<std::size_t>> TableParts(const TDocumentTable& table, const std::vector<int>& widths,
                                                 int pageWidth) {
    // The split is greedy: a column joins the current part unless that part already holds a
    // non-title column and the column would push it past pageWidth. Take title columns of 700 +
    // 1000, a page of 9638 and eight columns of 1500: 1700 + 5 × 1500 = 9200 fits, and a sixth
    // would make 10700, so the parts hold five and three. A single column wider than the page
    // still gets a part of its own.
    const std::size_t columns = widths.size(), titles = std::min(table.TitleColumns, columns);
    std::vector<std::size_t> titleColumns;
    for (std::size_t c = 0; c < titles; ++c) titleColumns.push_back(c);
    std::vector<std::vector<std::size_t>> parts;
    std::vector<std::size_t> part = titleColumns;
    for (std::size_t c = titles; c < columns; ++c) {
        if (part.size() > titles && Sum(widths, part) + widths[c] > pageWidth) {
            parts.push_back(part);
            part = titleColumns;
        }
        part.push_back(c);
    }
    parts.push_back(part);
    return parts;
}

std::string CellXml(const TDocumentCell& cell, int width) {
    std::string xml = "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(width) + "\" w:type=\"dxa\"/>";
    // A covered cell continues the merge of the cell above it and holds only an empty paragraph,
    // since each cell carries at least one.
    if (cell.Covered) return xml + "<w:vMerge/></w:tcPr><w:p/></w:tc>";
    // A spanning cell starts a vertical merge, and the covered cells in the rows below continue
    // it.
    if (cell.RowSpan > 1) xml += "<w:vMerge w:val=\"restart\"/>";
    if (cell.Heading)
        xml += std::string("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"") + kHeadingFill + "\"/>";
    xml += "<w:vAlign w:val=\"center\"/></w:tcPr>";
    TParagraphStyle style;
    style.Bold = cell.Heading;
    style.Tight = true;
    return xml + Paragraph(cell.Text, style) + "</w:tc>";
}

std::string TableXml(const TDocumentTable& table, const std::vector<int>& widths,
                     const std::vector<std::size_t>& columns) {
    std::string xml = "<w:tbl><w:tblPr><w:tblW w:w=\"" + std::to_string(Sum(widths, columns)) +
                      "\" w:type=\"dxa\"/><w:jc w:val=\"center\"/><w:tblBorders>";
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        xml += std::string("<w:") + side + " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>";
    // Fixed layout keeps the columns at the computed widths instead of letting the reader resize
    // them to the text.
    xml += "</w:tblBorders><w:tblLayout w:type=\"fixed\"/><w:tblCellMar><w:left w:w=\"" +
           std::to_string(kCellMargin) + "\" w:type=\"dxa\"/><w:right w:w=\"" + std::to_string(kCellMargin) +
           "\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tblGrid>";
    // Only the chosen columns enter the grid and each row, so each part of a split table is a
    // table of its own with all the rows.
    for (std::size_t c : columns) xml += "<w:gridCol w:w=\"" + std::to_string(widths[c]) + "\"/>";
    xml += "</w:tblGrid>";
    for (std::size_t r = 0; r < table.Rows.size(); ++r) {
        // cantSplit keeps a row on one page, and heading rows are marked to repeat at the top of
        // each page the table runs onto.
        xml += "<w:tr><w:trPr><w:cantSplit/>";
        if (r < table.HeadingRows) xml += "<w:tblHeader/>";
        xml += "</w:trPr>";
        for (std::size_t c : columns) xml += CellXml(table.Rows[r][c], widths[c]);
        xml += "</w:tr>";
    }
    return xml + "</w:tbl>";
}

std::string ContentTypesXml() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
           "<Override PartName=\"/docProps/core.xml\" "
           "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
           "</Types>";
}

std::string RelationsXml() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
           "officeDocument\" Target=\"word/document.xml\"/>"
           "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
           "metadata/core-properties\" Target=\"docProps/core.xml\"/>"
           "</Relationships>";
}

std::string CorePropertiesXml(const TDocumentContent& content) {
    // The creation time is the made-on day at midnight UTC.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<cp:coreProperties "
           "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           "<dc:title>" +
           XmlText(content.Title) + "</dc:title><dc:subject>" + XmlText(content.Subtitle) +
           "</dc:subject><dc:creator>" + XmlText(content.Author) +
           "</dc:creator><dcterms:created xsi:type=\"dcterms:W3CDTF\">" + content.MadeOn.Iso() +
           "T00:00:00Z</dcterms:created></cp:coreProperties>";
}

void AddPart(Poco::Zip::Compress& zip, const std::string& name, const std::string& text,
             const Poco::DateTime& when) {
    std::istringstream input(text);
    // PATH_UNIX keeps the entry names slash-separated, as package part names are.
    zip.addFile(input, when, Poco::Path(name, Poco::Path::PATH_UNIX));
}

}  // namespace

std::string XmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // Only the code points XML 1.0 allows pass. A malformed sequence (c negative), most C0
        // controls, surrogates and U+FFFE or U+FFFF are dropped without a trace.
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                             (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (!allowed) continue;
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                // Allowed characters other than the five escaped ones are copied as their original
                // bytes.
                out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
    }
    return out;
}

std::string DocxDocumentXml(const TDocumentContent& content) {
    std::vector<std::vector<int>> widths;
    bool landscape = false;
    for (const TDocumentTable& table : content.Tables) {
        widths.push_back(ColumnWidths(table));
        int total = 0;
        for (int width : widths.back()) total += width;
        // One section serves the whole body, so a single wide table turns every page landscape.
        landscape = landscape || total > kPortraitWidth;
    }
    const int pageWidth = landscape ? kLandscapeWidth : kPortraitWidth;

    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    TParagraphStyle title;
    title.Bold = true;
    title.Size = kTitleSize;
    xml += Paragraph(content.Title, title);
    if (!content.Subtitle.empty()) xml += Paragraph(content.Subtitle, {});
    for (std::size_t t = 0; t < content.Tables.size(); ++t) {
        const TDocumentTable& table = content.Tables[t];
        // The parts are cut to the page width chosen for the whole document, so in landscape a
        // table of up to 14570 twips stays whole.
        const auto parts = TableParts(table, widths[t], pageWidth);
        for (std::size_t p = 0; p < parts.size(); ++p) {
            TParagraphStyle caption;
            caption.Align = "left";
            caption.Bold = true;
            // KeepWithNext holds each caption on the same page as its table.
            caption.KeepWithNext = true;
            std::string text = table.Caption;
            // A split table numbers its captions, so the second of three parts ends with "（2/3）".
            if (parts.size() > 1)
                text += "（" + std::to_string(p + 1) + "/" + std::to_string(parts.size()) + "）";
            xml += Paragraph(text, caption);
            xml += TableXml(table, widths[t], parts[p]);
            xml += Paragraph({}, {});
        }
    }
    TParagraphStyle footer;
    footer.Align = "right";
    xml += Paragraph(content.Footer, footer);
    // The sectPr goes last in the body and sets the page size, orientation and margins of every
    // page.
    xml += landscape ? "<w:sectPr><w:pgSz w:w=\"" + std::to_string(kPageLong) + "\" w:h=\"" +
                           std::to_string(kPageShort) + "\" w:orient=\"landscape\"/>"
                     : "<w:sectPr><w:pgSz w:w=\"" + std::to_string(kPageShort) + "\" w:h=\"" +
                           std::to_string(kPageLong) + "\"/>";
    const std::string margin = std::to_string(kMargin);
    xml += "<w:pgMar w:top=\"" + margin + "\" w:right=\"" + margin + "\" w:bottom=\"" + margin +
           "\" w:left=\"" + margin + "\" w:header=\"567\" w:footer=\"567\" w:gutter=\"0\"/></w:sectPr>";
    return xml + "</w:body></w:document>";
}

std::string DocxBytes(const TDocumentContent& content) {
    // The parts carry the day the document was made, so one content always gives the same bytes. Zip
    // times begin in 1980.
    const TDate day = std::max(content.MadeOn, TDate(1980, 1, 1));
    const Poco::DateTime when(day.Year(), static_cast<int>(day.Month()), static_cast<int>(day.Day()));
    std::ostringstream out(std::ios::binary);
    Poco::Zip::Compress zip(out, true);
    AddPart(zip, "[Content_Types].xml", ContentTypesXml(), when);
    AddPart(zip, "_rels/.rels", RelationsXml(), when);
    AddPart(zip, "docProps/core.xml", CorePropertiesXml(content), when);
    AddPart(zip, "word/document.xml", DocxDocumentXml(content), when);
    // close() writes the zip's central directory, so out.str() must come after it to hold a
    // complete archive.
    zip.close();
    return out.str();
}

void WriteDocx(const TDocumentContent& content, const std::filesystem::path& path) {
    // The whole package is built in memory before anything touches the file at path.
    SaveDocumentBytes(path, DocxBytes(content));
}

}  // namespace orvanta
