#pragma once

#include "platform/data/OwnedList.h"
#include "platform/data/StringList.h"
#include "platform/text/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TIniFileRes;
struct ClientContext;

// One downloadable file of a program. Owned by the Files list of its TItemIni;
// the download windows only borrow it (and may fill in MD5 from a companion).
class TFileItem : public TObject {
public:
    // filePath is the location as the group file gives it, never empty.
    TFileItem(std::string title, const std::string& filePath, std::string md5, std::int32_t size);

    // The location is a direct address ("http..." in any letter case).
    bool IsHttp() const;

    std::string Title;
    // Folder part of the location, or empty when fewer than two parts precede the name.
    std::string Path;
    std::string FileName;
    // Bytes; 0 when unknown.
    std::int32_t Size = 0;
    // Hexadecimal digest as received (32 characters when known), empty when unknown.
    std::string MD5;
};

// A program's files as a download borrows them, in catalogue order.
using TFileList = std::vector<TFileItem*>;

// One downloadable program, built from the lines of one group-file section.
// Owns its file items; the catalogue owns the program.
class TItemIni : public TObject {
public:
    // values: the section's lines ("key=value"). When the program's files lie on
    // the file server, the missing digests and sizes are asked of it here,
    // through the context, which shows boxes and processes window messages.
    TItemIni(ClientContext& Context, const TStringList& values);

    // Fecha in the user's short date format (day 0, 30/12/1899, when there is none).
    std::string GetFechaText() const;
    // The file item of entry index of Files, borrowed.
    TFileItem* File(int index) const { return Files.Object(index); }
    // Every file item, in order; the program keeps owning them.
    TFileList FileList() const;

    std::string Titulo;
    std::string Version;
    std::string Descripcion;
    std::string FtpBase;
    std::string Documentacion;
    std::string DocumentacionFile;
    std::int32_t SizeDoc = 0;
    // Days since 1899-12-30; 0 when missing or not a date.
    TDateTime Fecha = 0;
    std::int32_t Codigo = 0;
    // Each entry: the location as given, with its TFileItem.
    TOwnedList<TFileItem> Files;
    std::int32_t FtpPort = 21;
    std::string CodigoN;
    std::string UrlMain;
    std::string UrlCambios;

private:
    void CompleteFiles(ClientContext& Context);
};

// The catalogue's entries: a caption (its text, no program) or a program
// (empty text, its TItemIni).
using TCatalogueEntries = TOwnedList<TItemIni>;

// The catalogue: group captions and programs in display order. An entry is a
// caption (its text, no object) or a program (empty text, its TItemIni,
// owned). The main window's session owns the catalogue for one connection;
// after it is built, only the entries the program list does not show are
// ever removed.
class THandlerList : public TObject {
public:
    // The programs it makes complete their files through Context.
    explicit THandlerList(ClientContext& Context) : context_(Context) {}

    void AddItem(std::unique_ptr<TItemIni> item);
    // Appends the caption, then one program per program section of ini.
    void AddGroup(const std::string& caption, const TIniFileRes& ini);
    void LoadAll(const TIniFileRes& ini);
    // One program per section whose name starts with prefix and, less the
    // prefix and one more character and trimmed, keeps three characters
    // matching the three-character mask ("*" matches anything).
    void LoadSections(const std::string& prefix, const std::string& mask, const TIniFileRes& ini);

    // Removes the entries the program list does not show: programs without
    // a title and captions without text.
    void DropUnlistedEntries();

    // The entries in display order, to read.
    const TCatalogueEntries& Entries() const { return Items; }
    int Count() const { return Items.Count(); }
    // The program of entry index, borrowed; nullptr for a caption or an index out of range.
    TItemIni* Program(int index) const;

private:
    TCatalogueEntries Items;
    ClientContext& context_;
};
