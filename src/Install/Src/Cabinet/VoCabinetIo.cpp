/*
 * Gives unshield a stdio-like set of callbacks that work on the install source instead of the
 * platform's files. The user data of each call is the context: reads and listings go to its
 * source, writes to its current sink. Open handles are recorded in the context from CabOpen to
 * CabClose, while a directory listing belongs to the library until CabCloseDir.
 */
#include "VoCabinetIo.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

enum class ECabinetHandleKind : int32_t
{
    SourceRead = 0,
    Sink = 1,
};

// A sink handle has no File, so the callbacks must look at Kind before they touch it.
struct FCabinetHandle
{
    ECabinetHandleKind Kind = ECabinetHandleKind::SourceRead;
    std::unique_ptr<FSourceFile> File; // none for the sink
    int64_t Position = 0;
};

// Frees the handles the library left open; CabClose takes its handle out of the set first, so none
// is deleted twice.
FCabinetIoContext::~FCabinetIoContext()
{
    for (FCabinetHandle* Handle : OpenFiles)
        delete Handle;
}

namespace
{
struct FCabinetListing
{
    std::vector<FSourceEntry> Entries;
    size_t Next = 0;
    dirent Record; // handed out for every entry in turn
};

// Names are cut where Windows' records would cut them, or sooner where the platform's own
// name field is smaller (256 bytes here).
constexpr size_t MaxEntryNameBytes = std::min<size_t>(259, sizeof(dirent::d_name) - 1);

FCabinetIoContext& ContextOf(void* UserData)
{
    return *static_cast<FCabinetIoContext*>(UserData);
}

FCabinetHandle& HandleOf(void* File)
{
    return *static_cast<FCabinetHandle*>(File);
}

// The callbacks are called from C code, which no exception may pass through; noexcept ends the
// program instead.
void* CabOpen(const char* Name, const char* Mode, void* UserData) noexcept
{
    FCabinetIoContext& Context = ContextOf(UserData);
    FCabinetHandle* Handle = nullptr;
    if (Mode && std::strchr(Mode, 'w'))
    {
        // Writing is possible only while a Save has lent its sink.
        if (!Context.Sink)
            return nullptr;
        Handle = new FCabinetHandle{ECabinetHandleKind::Sink, nullptr, 0};
    }
    else
    {
        if (!Name)
            return nullptr;
        std::unique_ptr<FSourceFile> File = Context.Source->OpenFile(NormaliseCabinetPath(Name));
        if (!File)
            return nullptr;
        Handle = new FCabinetHandle{ECabinetHandleKind::SourceRead, std::move(File), 0};
    }
    Context.OpenFiles.insert(Handle);
    return Handle;
}

int CabSeek(void* File, long Offset, int Whence, void* /*UserData*/) noexcept
{
    FCabinetHandle& Handle = HandleOf(File);
    if (Handle.Kind == ECabinetHandleKind::Sink)
        return -1;
    int64_t Base = 0;
    if (Whence == SEEK_CUR)
        Base = Handle.Position;
    else if (Whence != SEEK_SET)
    {
        uint64_t Size = Handle.File->Size();
        if (Size > uint64_t(INT64_MAX))
            return -1;
        Base = int64_t(Size);
    }
    // A position past the end is accepted, as with stdio; a negative or overflowing one fails and
    // leaves the old position in place.
    int64_t Position = 0;
    if (__builtin_add_overflow(Base, int64_t(Offset), &Position) || Position < 0)
        return -1;
    Handle.Position = Position;
    return 0;
}

long CabTell(void* File, void* /*UserData*/) noexcept
{
    return long(HandleOf(File).Position);
}

size_t CabRead(void* Buffer, size_t ItemSize, size_t Count, void* File, void* /*UserData*/) noexcept
{
    FCabinetHandle& Handle = HandleOf(File);
    size_t Bytes = 0;
    if (Handle.Kind == ECabinetHandleKind::Sink || ItemSize == 0 || __builtin_mul_overflow(ItemSize, Count, &Bytes))
        return 0;
    uint64_t Read = Handle.File->Read(uint64_t(Handle.Position), Buffer, Bytes);
    Handle.Position += int64_t(Read);
    // Counts whole items, as fread does: 10 bytes read with an item size of 4 return 2, though the
    // position has moved by all 10.
    return size_t(Read / ItemSize);
}

size_t CabWrite(const void* Buffer, size_t ItemSize, size_t Count, void* File, void* UserData) noexcept
{
    const FCabinetIoContext& Context = ContextOf(UserData);
    size_t Bytes = 0;
    if (HandleOf(File).Kind != ECabinetHandleKind::Sink || !Context.Sink || __builtin_mul_overflow(ItemSize, Count, &Bytes))
        return 0;
    // All or nothing: a sink that returns false makes the write count 0, which is how a stop by
    // the consumer reaches the library.
    return (*Context.Sink)(static_cast<const uint8_t*>(Buffer), Bytes) ? Count : 0;
}

int CabClose(void* File, void* UserData) noexcept
{
    auto* Handle = static_cast<FCabinetHandle*>(File);
    ContextOf(UserData).OpenFiles.erase(Handle);
    delete Handle;
    return 0;
}

void* CabOpenDir(const char* Name, void* UserData) noexcept
{
    auto Listing = std::make_unique<FCabinetListing>();
    if (!Name || !ContextOf(UserData).Source->ListFiles(NormaliseCabinetPath(Name), Listing->Entries))
        return nullptr;
    // Ownership passes to the library, which gives the listing back through CabCloseDir.
    return Listing.release();
}

int CabCloseDir(void* Listing, void* /*UserData*/) noexcept
{
    delete static_cast<FCabinetListing*>(Listing);
    return 0;
}

dirent* CabReadDir(void* Opened, void* /*UserData*/) noexcept
{
    FCabinetListing& Listing = *static_cast<FCabinetListing*>(Opened);
    if (Listing.Next >= Listing.Entries.size())
        return nullptr;
    const std::string& Name = Listing.Entries[Listing.Next++].Name;
    // Clearing the whole record ends the name with a zero, since the copy leaves at least the last
    // byte of d_name alone. The record is reused, so an entry holds only until the next call.
    std::memset(&Listing.Record, 0, sizeof(Listing.Record));
    std::memcpy(Listing.Record.d_name, Name.data(), std::min(Name.size(), MaxEntryNameBytes));
    return &Listing.Record;
}
} // namespace

const UnshieldIoCallbacks InstallIoCallbacks = {
    CabOpen, CabSeek, CabTell, CabRead, CabWrite, CabClose, CabOpenDir, CabCloseDir, CabReadDir,
};

std::string NormaliseCabinetPath(std::string_view Name)
{
    std::string Path(Name);
    std::replace(Path.begin(), Path.end(), '\\', '/');
    size_t Start = 0;
    // Runs after the backslashes are turned, so ".\.\data1.cab" also becomes "data1.cab". Start
    // can't pass the end, as each step has just matched two characters.
    while (Path.compare(Start, 2, "./") == 0)
        Start += 2;
    Path.erase(0, Start);
    if (Path == ".")
        Path.clear();
    return Path;
}
