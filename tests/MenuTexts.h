#pragma once

// A menu title's or item's text as it reads on screen: the "&" before the
// underlined mnemonic letter is no part of it ("&&" reads as one "&").
#include <QString>

inline QString readText(const QString &text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            out += text.at(i);
        else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
            out += text.at(++i);
    }
    return out;
}
