#pragma once

#include <QString>

#include <string>
#include <string_view>

// Texts are bytes in the user's code page everywhere but in Qt; these are
// the only crossings.
inline QString ToQString(std::string_view text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToStdString(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
