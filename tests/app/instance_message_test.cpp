// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instance_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/row_name.h"

namespace blanqor::test {
namespace {

// Checks that a list of paths survives encoding and decoding, and that the decoder tells apart a
// message cut short, a whole one and one that can never become right. The round-trip cases feed
// the encoder's own output back to the decoder. The refused cases are put together by hand, with
// Number writing the count and length fields.
struct Files {
    const char* Name;
    std::vector<std::string> Paths;
};

class HandOverRoundTrip : public ::testing::TestWithParam<Files> {};

TEST_P(HandOverRoundTrip, DecodesToTheSameBytesAndIsIncompleteUntilTheLastByte) {
    const std::string message = EncodeHandOver(GetParam().Paths);
    // Starts at the empty prefix and stops one byte short of the whole, since only the full
    // message may be Complete.
    for (std::size_t size = 0; size < message.size(); ++size) {
        EXPECT_EQ(DecodeHandOver(std::string_view(message).substr(0, size)).Status,
                  DecodedHandOver::Incomplete)
            << "prefix of " << size << " bytes";
    }
    const DecodedHandOver decoded = DecodeHandOver(message);
    EXPECT_EQ(decoded.Status, DecodedHandOver::Complete);
    EXPECT_EQ(decoded.Files, GetParam().Paths);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, HandOverRoundTrip,
    ::testing::Values(Files{"None", {}}, Files{"One", {"/home/ann/report.doc"}},
                      Files{"ControlAndNonUtf8Bytes",
                            {"/tmp/two\nlines", "/tmp/\xff\xfe not UTF-8", "/tmp/tab\there"}},
                      Files{"LongerThanAPage", {"/" + std::string(70000, 'x')}}),
    RowName());

struct BadMessage {
    const char* Name;
    std::string Bytes;
};
// Writes the highest byte first: Number(5) gives the bytes 0, 0, 0, 5. The braces list four chars,
// so zero bytes stay in the string instead of ending it.
std::string Number(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

class HandOverRefused : public ::testing::TestWithParam<BadMessage> {};

TEST_P(HandOverRefused, IsInvalidAndCarriesNoFiles) {
    const DecodedHandOver decoded = DecodeHandOver(GetParam().Bytes);
    EXPECT_EQ(decoded.Status, DecodedHandOver::Invalid);
    EXPECT_TRUE(decoded.Files.empty());
}

// "X" must fail on its first byte, without waiting for the rest of the magic. The NUL case passes
// a length of 3, as the literal would otherwise end after "/a". The two limit cases carry nothing
// behind the huge number, so it must be refused by itself and not reported as Incomplete.
INSTANTIATE_TEST_SUITE_P(
    Messages, HandOverRefused,
    ::testing::Values(BadMessage{"OtherMagic", "HTTP"}, BadMessage{"WrongFirstByte", "X"},
                      BadMessage{"RelativePath", "BLQ1" + Number(1) + Number(5) + "a.txt"},
                      BadMessage{"EmptyPath", "BLQ1" + Number(1) + Number(0)},
                      BadMessage{"NulInPath",
                                 "BLQ1" + Number(1) + Number(3) + std::string("/a\0", 3)},
                      BadMessage{"BytesAfterTheMessage", "BLQ1" + Number(0) + "x"},
                      BadMessage{"CountBeyondTheLimit", "BLQ1" + Number(0xFFFFFFFF)},
                      BadMessage{"LengthBeyondTheLimit", "BLQ1" + Number(1) + Number(0xFFFFFFF0)}),
    RowName());

// A free-space wipe is a message of its own, with one folder and no files.
TEST(HandOver, FreeSpaceFolderDecodesToTheSameBytesAndIsIncompleteUntilTheLastByte) {
    const std::string folder = "/media/ann/stick \xff\n";
    const std::string message = EncodeFreeSpaceHandOver(folder);
    for (std::size_t size = 0; size < message.size(); ++size) {
        EXPECT_EQ(DecodeHandOver(std::string_view(message).substr(0, size)).Status,
                  DecodedHandOver::Incomplete)
            << "prefix of " << size << " bytes";
    }
    const DecodedHandOver decoded = DecodeHandOver(message);
    EXPECT_EQ(decoded.Status, DecodedHandOver::Complete);
    EXPECT_EQ(decoded.FreeSpace, folder);
    EXPECT_TRUE(decoded.Files.empty());
}

TEST(HandOver, FreeSpaceMessageWithARelativeOrEmptyFolderOrMoreBytesIsInvalid) {
    for (const std::string& bytes :
         {"BLQF" + Number(5) + "stick", "BLQF" + Number(0), "BLQF" + Number(2) + "/a" + "x",
          "BLQF" + Number(0xFFFFFFF0)}) {
        const DecodedHandOver decoded = DecodeHandOver(bytes);
        EXPECT_EQ(decoded.Status, DecodedHandOver::Invalid) << bytes;
        EXPECT_TRUE(decoded.FreeSpace.empty());
    }
}

TEST(HandOver, MessageBeyondTheLimitIsInvalid) {
    // The path alone is one byte longer than kMaxHandOverBytes, whatever the other fields add.
    const std::string message =
        EncodeHandOver(std::vector<std::string>{"/" + std::string(kMaxHandOverBytes, 'x')});
    EXPECT_EQ(DecodeHandOver(message).Status, DecodedHandOver::Invalid);
}

}  // namespace
}  // namespace blanqor::test
