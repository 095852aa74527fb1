/*
 * Plans a run and then carries it out. The manifest text becomes an index sorted by folded path,
 * which is matched first against plain files and then against the cabinets' listing; both steps
 * add to the same Found set and Items list. Copying starts only once Found covers the whole index,
 * and each item then goes through WriteFile. A step that fails puts its reason in Error and
 * returns false, which Install passes on; a cancel returns false with no reason.
 */
#include "VoInstall.h"

#include "VoInstallLog.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr uint64_t BytesPerMegabyte = 1048576;

// Calls Visit with the digest and the path of each line; a line without two blanks is passed over.
template <typename FVisit>
void ForEachManifestLine(std::string_view Manifest, FVisit&& Visit)
{
    for (size_t Start = 0; Start < Manifest.size();)
    {
        // find gives npos on a last line without a line break, and min turns that into the text's
        // end. With "ab\ncd" the lines are [0,2) and [3,5), and Start = 6 then ends the loop.
        size_t End = std::min(Manifest.find('\n', Start), Manifest.size());
        std::string_view Line = Manifest.substr(Start, End - Start);
        Start = End + 1;
        size_t Blanks = Line.find("  ");
        if (Line.size() <= 1 || Blanks == std::string_view::npos)
            continue;
        // The split is at the first pair of blanks, so a path may hold further pairs. Both views
        // point into Manifest, so a visitor that keeps them must copy.
        Visit(Line.substr(0, Blanks), Line.substr(Blanks + 2));
    }
}
} // namespace

const char InstallNoManifestText[] =
    "This build carries no manifest of the game's disc, so it can't check or install the game's data. "
    "Configure it with -DTARVEX_INSTALL_MANIFEST=<file>, a sha1sum listing of the disc's files, and build it again.";

std::string InstallManifestText()
{
    std::string Text;
    for (const char* const* Line = InstallManifest; *Line; Line++)
        Text.append(*Line).push_back('\n');
    return Text;
}

std::string LowerAscii(std::string_view Text)
{
    std::string Lower(Text);
    // Folded by hand so that the locale has no say and the bytes of multi-byte UTF-8 characters
    // stay as they are: 'Q' is 81 - 65 + 97 = 113, 'q'.
    for (char& Character : Lower)
        if (Character >= 'A' && Character <= 'Z')
            Character = char(Character - 'A' + 'a');
    return Lower;
}

FInstall::FInstall(FInstallSource* InSource, std::filesystem::path InGameDir, std::string ManifestText)
    : Source(InSource), GameDir(std::move(InGameDir)), Manifest(std::move(ManifestText))
{
}

void FInstall::SetStatus(const std::string& Text)
{
    std::lock_guard Lock(StatusMutex);
    // Text past 255 characters is cut and the terminating null is kept.
    std::snprintf(Status, sizeof(Status), "%s", Text.c_str());
}

bool FInstall::Install()
{
    FManifestIndex Index = ParseManifest();
    if (Index.empty())
    {
        Error = InstallNoManifestText;
        return false;
    }
    std::set<std::string> Found;
    std::vector<FInstallItem> Items;
    FindPlainFiles(Index, Found, Items);

    FCabinetSet Cabinets; // closed on every way out; the items point into its files
    // Found only ever receives keys of Index, so comparing the two sizes is enough to tell that
    // something is missing.
    if (Found.size() < Index.size() && !FindCabinetFiles(Cabinets, Index, Found, Items))
        return false;
    if (!CheckComplete(Index, Found))
        return false;

    // Cabinet sizes are the header's word: a sum past 64 bits stays at the largest value.
    uint64_t Total = 0;
    for (const FInstallItem& Item : Items)
        if (__builtin_add_overflow(Total, Item.Size, &Total))
            Total = UINT64_MAX;
    // Stored once from the local sum, so the progress window sees either 0 or the final total,
    // never a part of it.
    BytesTotal = Total;
    InstallLog("Installing " + std::to_string(Items.size()) + " files (" + std::to_string(Total / BytesPerMegabyte) + " MB) from " + Source->Describe());
    if (!CopyItems(Cabinets, Items))
        return false;
    InstallLog("Installed and checked " + std::to_string(Items.size()) + " files");
    return true;
}

// A line is a digest, two blanks and a path; anything else is passed over. A later line with
// the same key replaces an earlier one.
FInstall::FManifestIndex FInstall::ParseManifest() const
{
    FManifestIndex Index;
    ForEachManifestLine(Manifest, [&Index](std::string_view Sha1, std::string_view Path) {
        // The digest is kept as written, because WriteFile compares it character for character.
        Index[LowerAscii(Path)] = FManifestEntry{std::string(Path), std::string(Sha1)};
    });
    return Index;
}

bool ManifestListsFiles(const std::string& ManifestText)
{
    bool bListed = false;
    ForEachManifestLine(ManifestText, [&bListed](std::string_view, std::string_view) { bListed = true; });
    return bListed;
}

void FInstall::FindPlainFiles(const FManifestIndex& Index, std::set<std::string>& Found, std::vector<FInstallItem>& Items)
{
    for (const auto& [Key, Entry] : Index)
    {
        // Opened here only to prove that the file is there and to learn its size; the handle
        // closes at the end of each pass, and CopyPlainFile opens the file again.
        std::unique_ptr<FSourceFile> File = Source->OpenFile(Entry.Path);
        if (!File)
            continue;
        Items.push_back(FInstallItem{Entry.Path, Entry.Sha1, File->Size(), nullptr});
        Found.insert(Key);
    }
}

bool FInstall::FindCabinetFiles(FCabinetSet& Cabinets, const FManifestIndex& Index, std::set<std::string>& Found, std::vector<FInstallItem>& Items)
{
    std::string CabinetError;
    if (!Cabinets.Open(*Source, "data1.hdr", CabinetError))
    {
        Error = Source->Describe() + ": " + CabinetError + ". Is it the game's disc?";
        return false;
    }
    InstallLog("The cabinets hold " + std::to_string(Cabinets.Files().size()) + " files");
    for (const FCabinetFile& File : Cabinets.Files())
    {
        std::string Key = LowerAscii(File.Path);
        auto Entry = Index.find(Key);
        // The failed insert skips a file already found in the source directly, and also a second
        // cabinet entry with the same folded path, so the first one counts.
        if (Entry == Index.end() || !Found.insert(Key).second)
            continue;
        // Path and digest come from the manifest, only the size from the cabinet. The stored
        // address means that Cabinets must stay open and unchanged until CopyItems is done.
        Items.push_back(FInstallItem{Entry->second.Path, Entry->second.Sha1, File.Size, &File});
    }
    return true;
}

bool FInstall::CheckComplete(const FManifestIndex& Index, const std::set<std::string>& Found)
{
    // Stops at the first missing path in folded order, so the message names one file even when
    // many are missing.
    for (const auto& [Key, Entry] : Index)
    {
        if (!Found.contains(Key))
        {
            Error = Source->Describe() + " has no " + Entry.Path + ". Is it the game's disc, version " + InstallVersionTag + "?";
            return false;
        }
    }
    return true;
}

bool FInstall::CopyItems(FCabinetSet& Cabinets, const std::vector<FInstallItem>& Items)
{
    for (const FInstallItem& Item : Items)
    {
        if (bCancel)
            return false;
        // Both producers feed the same kind of sink, so hashing, the ".part" file and the rename
        // are the same for either origin. Capturing by reference is fine because WriteFile calls
        // the producer before it returns.
        bool bWritten = Item.Cabinet
            ? WriteFile(Item, [&Cabinets, &Item](const FInstallSink& Sink) { return Cabinets.Save(*Item.Cabinet, Sink); })
            : WriteFile(Item, [this, &Item](const FInstallSink& Sink) { return CopyPlainFile(*this, Item, Sink); });
        if (!bWritten)
            return false;
    }
    return true;
}
