#include "core/RecordArrayPieces.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The records of `text` as RecordArrayPieces gives them when handed the
// text `pieceSize` bytes at a time, joined into one array; none when it
// fails.
std::optional<QJsonArray> readInPieces(const QByteArray &text, qsizetype pieceSize) {
    RecordArrayPieces pieces;
    QJsonArray all;
    for (qsizetype at = 0; at < text.size(); at += pieceSize) {
        const QByteArray run = pieces.take(text.mid(at, pieceSize));
        if (pieces.failed())
            return std::nullopt;
        if (run.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(run, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << run.toStdString();
        EXPECT_TRUE(doc.isArray() && !doc.array().isEmpty()) << run.toStdString();
        for (const QJsonValue &record : doc.array())
            all.append(record);
    }
    if (!pieces.finish())
        return std::nullopt;
    return all;
}

} // namespace

TEST(RecordArrayPieces, GivesEveryRecordOnceWhereverThePiecesEnd) {
    const QByteArray texts[] = {
        "[]",
        " \n[ ]\n",
        R"([{"a":1}])",
        R"([{"a":"}"},{"b":"{[\"]"},{"c":"\\"}])",
        R"([ {"n":{"deep":[1,{"x":"]"}]}} , {"e":"\u007d"} ]  )",
        "[{\"t\":\"line\\nnext\",\"u\":\"caf\xc3\xa9\"},\n {\"k\":[]},\n {\"z\":null}\n]\n",
        // Long texts and indentation, with quotes, backslashes, brackets and
        // braces at every place within 16 bytes.
        [] {
            QByteArray text = "[\n";
            for (int i = 0; i < 40; ++i) {
                text += "    {\n        \"" + QByteArray(i % 19, 'k') + "\": \"" + QByteArray(i % 17, 'v') +
                        "\\\"" + QByteArray(i % 13, ' ') + "}]{[\\\\" + QByteArray(i % 7, 'w') + "\",\n" +
                        "        \"n\": [" + QByteArray(i % 11, ' ') + "{\"x\": \"" + QByteArray(i, 'y') + "\"}]\n    }" +
                        (i < 39 ? ",\n" : "\n");
            }
            return text + "]\n";
        }(),
    };
    for (const QByteArray &text : texts) {
        const QJsonArray whole = QJsonDocument::fromJson(text).array();
        for (qsizetype size = 1; size <= text.size(); ++size) {
            SCOPED_TRACE(text.toStdString() + " in pieces of " + std::to_string(size));
            const std::optional<QJsonArray> read = readInPieces(text, size);
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(*read, whole);
        }
    }
}

TEST(RecordArrayPieces, FailsOnAnythingButOneWholeArray) {
    const QByteArray texts[] = {
        "",
        "\xef\xbb\xbf[]",             // byte order mark
        R"({"a":1})",                 // not an array
        R"([{"a":1})",                // cut off before the end
        R"([{"a":"1}])",              // cut off in a string
        R"([{"a":1},])",              // a comma too many
        R"([{"a":1}] [])",            // something after the array
        R"([{"a":1}, 5])",            // a value that is not a record
    };
    for (const QByteArray &text : texts) {
        for (qsizetype size : {qsizetype(1), qsizetype(3), std::max<qsizetype>(text.size(), 1)}) {
            SCOPED_TRACE(text.toStdString() + " in pieces of " + std::to_string(size));
            EXPECT_FALSE(readInPieces(text, size).has_value());
        }
    }
}
