/*
 * Opens an InstallShield set through unshield, lists its valid files as slash-separated paths, and
 * extracts one file at a time into a sink. Open checks the headers, then ListGroup and AddFile
 * fill the list that Files hands out. The library reaches the source and the sink only through the
 * shared context, so Save works only between a successful Open and Close.
 */
#include "VoCabinetHeader.h"
#include "VoCabinetIo.h"

#include <algorithm>

FCabinetSet::FCabinetSet() = default;

FCabinetSet::~FCabinetSet()
{
    Close();
}

bool FCabinetSet::Open(FInstallSource& Source, const std::string& HeaderName, std::string& ErrorText)
{
    Close();
    unshield_set_log_level(UNSHIELD_LOG_LEVEL_ERROR);
    Context = std::make_unique<FCabinetIoContext>();
    Context->Source = &Source;
    // The library trusts the header's offsets and counts: a damaged one is refused here first.
    if (AreCabinetHeadersSound(Source, HeaderName))
        Handle = unshield_open2(HeaderName.c_str(), &InstallIoCallbacks, Context.get());
    if (!Handle)
    {
        ErrorText = "its InstallShield cabinets (" + HeaderName + ") can't be read";
        return false;
    }
    int FileCount = unshield_file_count(Handle);
    int GroupCount = unshield_file_group_count(Handle);
    for (int GroupIndex = 0; GroupIndex < GroupCount; GroupIndex++)
    {
        const UnshieldFileGroup* Group = unshield_file_group_get(Handle, GroupIndex);
        if (Group && Group->name)
            ListGroup(*Group, FileCount);
    }
    return true;
}

// The range comes from the header: a damaged one may reach far past the set's files, or to the
// largest index, where an unbounded walk would never end.
void FCabinetSet::ListGroup(const UnshieldFileGroup& Group, int FileCount)
{
    // With 10 files and a last_file of 4294967295 the walk ends at index 9; with no files Last is
    // -1 and the loop never runs.
    int64_t Last = std::min<int64_t>(Group.last_file, int64_t(FileCount) - 1);
    for (int64_t Index = Group.first_file; Index <= Last; Index++)
        AddFile(Group.name, int(Index));
}

void FCabinetSet::AddFile(const char* GroupName, int Index)
{
    if (!unshield_file_is_valid(Handle, Index))
        return;
    const char* FileName = unshield_file_name(Handle, Index);
    if (!FileName)
        return;
    int DirectoryIndex = unshield_file_directory(Handle, Index);
    const char* Directory = DirectoryIndex >= 0 ? unshield_directory_name(Handle, DirectoryIndex) : nullptr;

    // Group "Maps", directory "A\B" and name "x.dat" give "Maps/A/B/x.dat"; without a directory it
    // is "Maps/x.dat".
    FCabinetFile& File = CabinetFiles.emplace_back();
    File.Path = std::string(GroupName) + "/";
    if (Directory && *Directory)
        File.Path += std::string(Directory) + "/";
    File.Path += FileName;
    std::replace(File.Path.begin(), File.Path.end(), '\\', '/');
    File.Size = unshield_file_size(Handle, Index);
    File.Index = Index;
}

bool FCabinetSet::Save(const FCabinetFile& File, const FInstallSink& Sink)
{
    if (!Handle)
        return false;
    // The sink is lent for this one call, since the caller's object may not outlive it. "<sink>"
    // is only a label: opening for writing ignores the name.
    Context->Sink = &Sink;
    bool bSaved = unshield_file_save(Handle, File.Index, "<sink>");
    Context->Sink = nullptr;
    return bSaved;
}

void FCabinetSet::Close()
{
    // The library holds the context's address for its callbacks, so its handle must be closed
    // before the context goes.
    if (Handle)
        unshield_close(Handle);
    Handle = nullptr;
    Context.reset();
    CabinetFiles.clear();
}
