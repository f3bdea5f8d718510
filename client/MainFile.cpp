/*
 * Moves a group's names and parsed file into one object that owns them.
 */
#include "client/MainFile.h"

#include <utility>

TMainFile::TMainFile(std::string Name, std::string Caption, std::unique_ptr<TIniFileRes> Ini)
    : SourceName(std::move(Name)), GroupCaption(std::move(Caption)), GroupIni(std::move(Ini))
{}

TMainFile::~TMainFile() = default;
