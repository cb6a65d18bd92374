// Work records: the bytes writeWorkRecord stores for an entry, and what
// readWorkRecord and decodeWorkRecord give back from them.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "formats/work_record.h"
#include "support/bytes.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "system/file_stream.h"
#include "system/platform.h"

namespace qev {
namespace {

using qevtest::hex;

// Entries are written through writeWorkRecord to a file in a scratch directory, whose raw bytes
// are compared with expected strings before the records are read back through a second stream. A
// stored record is the name with its NUL, a mark byte, the location as four little-endian bytes,
// then the key text, closed by CR LF NUL, or by the NUL alone when the text holds a CR. Further
// tests put records in sequence, place one at the edge of the write buffer, and compare the
// in-place view with reading and decoding. Entry holds bare pointers, so the strings behind it
// must outlive its use.
struct RecordCase {
    const char* name;
    // The entry.
    std::string tagFile;
    // Matters here as empty or not: a single space with location 0 still gives a mark, while an
    // empty text gives mark 0 whatever the location is.
    std::string locationText;
    std::uint16_t locationKind;
    std::uint32_t location;
    std::string keyText;
    // What is stored, and what reading it back gives.
    std::string stored;
    std::string tagFileAfter;  // the entry's own tagFile after the write
    // 0 for an entry without a location, otherwise '(' for kind 0 and '<' for kind 1.
    unsigned char mark;
    std::string keyRead;
};

TEST(WorkRecord, WrittenBytesAndReadBack) {
    using std::string;
    // A string of one NUL, since a literal appended with + would end at its first zero byte.
    const string z(1, '\0');
    // The first case adds up as 9 name bytes, a NUL, the mark, 4 location bytes, 3 key bytes and
    // CR LF NUL, which makes 21. Location 123 is stored as 7B 00 00 00.
    const RecordCase cases[] = {
        {"the 21-byte example", "DOC\\A.TXT", "123", 0, 123, "KEY",
         string("DOC\\A.TXT\0\x28\x7B\0\0\0KEY\r\n\0", 21), "DOC\\A.TXT", '(', "KEY"},
        {"empty tagFile", "", "5", 1, 5, "k", string("\0<\x05\0\0\0k\r\n\0", 10), "", '<', "k"},
        {"tagFile cut at CR", "DOC.TXT\r\n", "", 0, 0, "k", "DOC.TXT" + z + z + z + z + z + z + "k\r\n" + z,
         "DOC.TXT", 0, "k"},
        {"key ending in CR LF", "F", "1", 0, 1, "KEY rest\r\n", "F" + z + "(\x01" + z + z + z + "KEY rest\r\n" + z,
         "F", '(', "KEY rest"},
        {"CR in the middle of the key", "F", "1", 0, 1, "AB\rCD", "F" + z + "(\x01" + z + z + z + "AB\rCD" + z, "F",
         '(', "AB"},
        {"no location, location ignored", "F", "", 1, 0x01020304, "x",
         "F" + z + z + "\x04\x03\x02\x01" + "x\r\n" + z, "F", 0, "x"},
        {"location 0 as a pointer", "F", " ", 1, 0, "x", "F" + z + "<" + z + z + z + z + "x\r\n" + z, "F", '<', "x"},
        {"location with inner zero bytes", "F", "9", 1, 0x00FF0000, "x",
         "F" + z + "<" + z + z + "\xFF" + z + "x\r\n" + z, "F", '<', "x"},
        {"empty key", "F", "", 0, 0, "", "F" + z + z + z + z + z + z + "\r\n" + z, "F", 0, ""},
    };

    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        qevtest::ScratchDir scratch(true);
        OutputFile written;
        // The entry needs writable text, because the writer cuts the name at its CR in the
        // caller's own buffer; copies keep the const case table as it is.
        std::string tagFile = c.tagFile, locationText = c.locationText, keyText = c.keyText;
        Entry entry;
        entry.tagFile = tagFile.data();
        entry.locationText = locationText.data();
        entry.locationKind = c.locationKind;
        entry.location = c.location;
        entry.keyText = keyText.data();

        ASSERT_TRUE(openOutput(written, "work", platform::OpenMode::WriteNew));
        EXPECT_EQ(writeWorkRecord(written, entry), kSuccess);
        // Closed before the file is read, because output is buffered and its bytes need not have
        // reached the file earlier.
        ASSERT_EQ(closeOutput(written), kSuccess);
        EXPECT_EQ(std::string(entry.tagFile), c.tagFileAfter) << hex(entry.tagFile);
        std::string stored = qevtest::readFile("work");
        EXPECT_EQ(stored, c.stored) << "got      " << hex(stored) << "\nexpected " << hex(c.stored);

        InputFile work;
        ASSERT_TRUE(openInput(work, "work"));
        std::vector<char> buffer;
        ASSERT_EQ(readWorkRecord(work, buffer), LineRead::Line);
        // The reader must also consume the closing NUL, or the next record would start one byte
        // early.
        EXPECT_EQ(tellInput(work), c.stored.size());
        Entry decoded;
        unsigned char mark = decodeWorkRecord(buffer, decoded);
        EXPECT_EQ(std::string(decoded.tagFile), c.tagFileAfter) << hex(decoded.tagFile);
        EXPECT_EQ(mark, c.mark);
        // Without a mark the four location bytes are still stored, as 04 03 02 01 in one case, but
        // the decoded number has no meaning to compare.
        if (c.mark != 0) {
            EXPECT_EQ(decoded.location, c.location);
        }
        EXPECT_EQ(std::string(decoded.keyText), c.keyRead) << hex(decoded.keyText);
        EXPECT_EQ(readWorkRecord(work, buffer), LineRead::End);
        closeInput(work);
    }
}

TEST(WorkRecord, RecordsFollowOneAnotherAndLongOnesAreReadWhole) {
    qevtest::ScratchDir scratch(true);
    OutputFile written;
    Entry entry;
    // The short key between two long ones shows that nothing of a longer record stays behind in
    // the reused buffer.
    const std::vector<std::string> keys = {std::string(2990, 'L') + " long", "short", std::string(5000, 'M')};
    std::vector<std::string> names = {"A.TXT", "B.TXT", "C.TXT"};
    std::string locationText = "1";
    ASSERT_TRUE(openOutput(written, "work", platform::OpenMode::WriteNew));
    std::vector<std::string> keyCopies = keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        entry.tagFile = names[i].data();
        entry.locationText = locationText.data();
        entry.locationKind = kLineNumber;
        entry.location = static_cast<std::uint32_t>(i + 1);
        entry.keyText = keyCopies[i].data();
        ASSERT_EQ(writeWorkRecord(written, entry), kSuccess);
    }
    ASSERT_EQ(closeOutput(written), kSuccess);

    InputFile work;
    ASSERT_TRUE(openInput(work, "work"));
    std::vector<char> buffer;
    std::uint64_t expectedAt = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        ASSERT_EQ(readWorkRecord(work, buffer), LineRead::Line);
        // Name and NUL, mark and location (5), key, then CR LF NUL (3). The records take 3009, 19
        // and 5014 bytes, so the positions are 3009, 3028 and 8042.
        expectedAt += names[i].size() + 1 + 5 + keys[i].size() + 3;
        EXPECT_EQ(tellInput(work), expectedAt);
        Entry decoded;
        EXPECT_EQ(decodeWorkRecord(buffer, decoded), '(');
        EXPECT_EQ(std::string(decoded.tagFile), names[i]);
        EXPECT_EQ(decoded.location, i + 1);
        EXPECT_EQ(std::string(decoded.keyText), keys[i]);
    }
    EXPECT_EQ(readWorkRecord(work, buffer), LineRead::End);

    // A record can be read again at its remembered offset.
    ASSERT_TRUE(seekInput(work, keys[0].size() + 5 + 1 + 5 + 3));
    // The offset is 3009, the size of the first record. The seek comes after the end was reported,
    // so it also has to make the stream readable again.
    ASSERT_EQ(readWorkRecord(work, buffer), LineRead::Line);
    Entry decoded;
    decodeWorkRecord(buffer, decoded);
    EXPECT_STREQ(decoded.tagFile, "B.TXT");
    EXPECT_STREQ(decoded.keyText, "short");
    closeInput(work);
}

TEST(WorkRecord, RecordsAtTheEndOfTheWriteBufferAreWrittenWhole) {
    // A first record fills the write buffer up to the room of the second,
    // which then ends on its last byte, or one or two bytes before it; the
    // second's text holds a CR (it ends with its NUL alone) or not.
    for (std::size_t spare : {0, 1, 2}) {
        for (const std::string& text : {std::string("AB\rC"), std::string("ABC")}) {
            SCOPED_TRACE("spare " + std::to_string(spare) + (text.size() == 4 ? ", CR in the text" : ""));
            // With the CR the second record takes 2 + 5 + 4 + 1 = 12 bytes, without it 2 + 5 + 3 +
            // 3 = 13.
            const std::size_t secondSize = 2 + 5 + text.size() + (text.size() == 4 ? 1 : 3);
            // The last bracket is the first record's own overhead of 10 bytes, so both records
            // together take exactly kStreamBufferSize - spare bytes.
            std::string filler(kStreamBufferSize - secondSize - spare - (2 + 5 + 3), 'x');
            std::string names[] = {"F", "G"};
            std::string texts[] = {filler, text};
            std::string locationText = "1";
            qevtest::ScratchDir scratch(true);
            OutputFile written;
            ASSERT_TRUE(openOutput(written, "work", platform::OpenMode::WriteNew));
            std::string expected;
            for (int i = 0; i < 2; ++i) {
                Entry entry;
                entry.tagFile = names[i].data();
                entry.locationText = locationText.data();
                entry.location = 1;
                entry.keyText = texts[i].data();
                expected += names[i] + std::string("\0(\x01\0\0\0", 6) + texts[i] +
                            (i == 1 && text.size() == 4 ? std::string(1, '\0') : std::string("\r\n\0", 3));
                ASSERT_EQ(writeWorkRecord(written, entry), kSuccess);
            }
            ASSERT_EQ(closeOutput(written), kSuccess);
            const std::string stored = qevtest::readFile("work");
            ASSERT_EQ(stored.size(), expected.size());
            // The last 16 bytes cover the whole second record and a little of the first, which
            // keeps a failure message readable. The full comparison below yields a plain bool, so
            // it does not print the long filler.
            EXPECT_EQ(stored.substr(stored.size() - 16), expected.substr(expected.size() - 16))
                << "got      " << hex(stored.substr(stored.size() - 16)) << "\nexpected "
                << hex(expected.substr(expected.size() - 16));
            EXPECT_TRUE(stored == expected);
        }
    }
}

// Viewing a record in place gives what reading and decoding it gives, the
// key text up to its first CR, and leaves the position where reading does:
// for records that lie whole in the input's buffer, run past its end, are
// longer than all of it, or are cut short by the end of the file.
TEST(WorkRecord, ViewsGiveWhatReadingGives) {
    using std::string;
    const string z(1, '\0');
    string records;
    for (int i = 0; i < 40; ++i) {
        const string name = i % 7 == 0 ? "" : "DIR\\F" + std::to_string(i) + ".TXT";
        // Every fifth text is longer than the 64-byte buffer it is read through.
        string text = "key " + std::to_string(i) + (i % 3 ? "\r\n" : "\rrest");
        if (i % 5 == 0) text = string(150 + i, 'k');
        // The location bytes are 01 00 02 and i, so a zero lies inside the number, and for records
        // 10 and 13 its last byte equals LF or CR. A reader that looked for line ends or NULs
        // there would split the record.
        records += name + z + (i % 2 ? "(" : "<") + string("\x01\0\x02", 3) + static_cast<char>(i) + text + z;
    }
    // The file ends cleanly, inside the location, inside the key text, or inside the name.
    for (const string& tail : {string(), string("CUT.TXT\0(\x05", 10), string("CUT.TXT\0<\x01\0\0\0no end", 18),
                               string("CUT")}) {
        SCOPED_TRACE("tail " + hex(tail));
        qevtest::ScratchDir scratch(true);
        qevtest::writeFile("work", records + tail);
        InputFile read;
        ASSERT_TRUE(openInput(read, "work"));
        InputFile viewed;
        // The buffer of 64 bytes is smaller than many of the records, so views have to cope with
        // records that cross its end.
        attachInput(viewed, ::open("work", O_RDONLY | O_CLOEXEC), 64);
        std::vector<char> buffer;
        std::vector<char> spare;
        for (int n = 0;; ++n) {
            SCOPED_TRACE("record " + std::to_string(n));
            WorkRecordView view;
            const LineRead expected = readWorkRecord(read, buffer);
            // Both streams advance in step, and a differing result stops the test, since the later
            // comparisons would then be of different records.
            ASSERT_EQ(viewWorkRecord(viewed, spare, view), expected);
            if (expected != LineRead::Line) break;
            EXPECT_EQ(tellInput(viewed), tellInput(read));
            Entry decoded;
            EXPECT_EQ(view.mark, decodeWorkRecord(buffer, decoded));
            EXPECT_EQ(string(view.tagFile, view.tagFileLength), decoded.tagFile);
            // The name must be usable by its length and as a C string alike, so its NUL has to
            // stand right at tagFileLength.
            EXPECT_EQ(std::strlen(view.tagFile), view.tagFileLength);
            EXPECT_EQ(view.location, decoded.location);
            // The view leaves the CR and what follows in the text, while decoding cuts there.
            // Without a CR, find gives npos and substr keeps the whole text.
            EXPECT_EQ(string(view.keyText).substr(0, string(view.keyText).find('\r')), decoded.keyText);
        }
        closeInput(read);
        closeInput(viewed);
    }
}

}  // namespace
}  // namespace qev
