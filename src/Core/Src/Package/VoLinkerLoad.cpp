// The package reader: opening a file, reading and checking its tables, the export hash and
// the archive through which export data is read.
#include <cstring>

#include "Config/VoLocalize.h"
#include "Config/VoLocalizeFormat.h"
#include "Foundation/VoNameBatch.h"
#include "Foundation/VoNameEntryForm.h"
#include "CoreGlobals.h"
#include "Object/VoObjPrivate.h"
#include "VoClass.h"
#include "VoFile.h"
#include "VoLinkerPrivate.h"
#include "VoPackage.h"

namespace
{
// The fewest bytes a stored entry of each table can take: a name is at least an empty text
// and its flags; an import three names and an outer; an export two indices, its outer, a
// name, its flags and a size.
constexpr int32_t MIN_NAME_BYTES = 5;
constexpr int32_t MIN_IMPORT_BYTES = 7;
constexpr int32_t MIN_EXPORT_BYTES = 12;
// The most bytes a stored export entry can take: five packed indices, its outer and flags.
constexpr int32_t MAX_EXPORT_BYTES = 5 * MaxPackedIndexBytes + 8;

// An export's bin is its class's share plus its name's. The share is apart so that the
// exports of one class, which mostly come one after another, take it once.
uint32_t ClassHashShare(FName ClassName, FName ClassPackage)
{
    // A class in TarvexShare hashes as one in TarvexI, so either package finds it.
    const int32_t PackageIndex = ClassPackage == NAME_TarvexShare ? NAME_TarvexI : ClassPackage.GetIndex();
    return uint32_t(ClassName.GetIndex()) * 7 + uint32_t(PackageIndex) * 31;
}

int32_t HashBucket(uint32_t ClassShare, FName ObjectName)
{
    return int32_t((ClassShare + uint32_t(ObjectName.GetIndex())) & (EXPORT_HASH_BINS - 1));
}

// A name entry as the name table reads it.
struct FReadName
{
    const char* Text;
    uint32_t Flags;
    uint32_t Hash; // appStrCrcCaps of the text
};

// A name entry of the string form whose text fits a name, read whole from the window
// when the window holds the longest such entry: the checks of its count and text against the
// file's end then cannot fail. The text stays in the window when it ends with its stored zero
// (the window holds still until the reader reads outside it); only damaged data, whose text
// must be cut short, is copied into Room. The hash is taken while the text's length is known.
// False, with nothing read, otherwise: the entry is then read field by field (LoadNameEntry),
// with every check.
bool ReadNameFromWindow(FLinkerFile& File, FNameEntry& Room, FReadName& Name)
{
    const uint8_t* Bytes = File.Peek(MaxPackedIndexBytes + NAME_SIZE + int32_t(sizeof(Name.Flags)));
    if (!Bytes)
        return false;
    int32_t Used = 0;
    const int32_t Count = DecodePackedIndex([&] { return Bytes[Used++]; });
    if (Count <= 0 || Count > NAME_SIZE)
        return false;
    const char* Stored = reinterpret_cast<const char*>(Bytes + Used);
    Name.Text = Stored;
    if (Stored[Count - 1] != 0)
    {
        // The whole room, a copy of fixed size: the window holds it, and what lies past the
        // text's zero is never read.
        std::memcpy(Room.Name, Stored, NAME_SIZE);
        Room.Name[Count - 1] = 0;
        Name.Text = Room.Name;
    }
    std::memcpy(&Name.Flags, Stored + Count, sizeof(Name.Flags));
    File.Skip(Used + Count + int32_t(sizeof(Name.Flags)));
    Name.Hash = appStrCrcCapsWithin(Name.Text, Count - 1);
    return true;
}

// Every object index of the tables names an existing entry; only then are chains walked.
void CheckIndexRanges(ULinkerLoad& Linker)
{
    const int32_t Imports = Linker.ImportMap.Num();
    const int32_t Exports = Linker.ExportMap.Num();
    const char* File = *Linker.Filename;
    const int64_t FileSize = Linker.Loader->TotalSize();
    auto InRange = [&](int32_t Index) { return Index >= -Imports && Index <= Exports; };
    for (int32_t i = 0; i < Imports; i++)
    {
        const int32_t Outer = Linker.ImportMap(i).PackageIndex;
        if (Outer > 0 || !InRange(Outer))
            appThrowCorruptPackage(File, "import %i has the outer %i", i, Outer);
    }
    for (int32_t i = 0; i < Exports; i++)
    {
        const FExportEntry& Export = Linker.ExportMap(i);
        if (!InRange(Export.ClassIndex) || !InRange(Export.SuperIndex) || !InRange(Export.PackageIndex))
            appThrowCorruptPackage(File, "export %i has the class %i, super %i and outer %i", i, Export.ClassIndex,
                                   Export.SuperIndex, Export.PackageIndex);
        if (Export.SerialSize < 0 || Export.SerialOffset < 0
            || int64_t{Export.SerialOffset} + Export.SerialSize > FileSize)
            appThrowCorruptPackage(File, "export %i has %i bytes at %i, outside the file", i, Export.SerialSize,
                                   Export.SerialOffset);
    }
}

// Every chain of outers ends: at most one step per entry of its table.
void CheckOuterChains(ULinkerLoad& Linker)
{
    const int32_t Imports = Linker.ImportMap.Num();
    const int32_t Exports = Linker.ExportMap.Num();
    const char* File = *Linker.Filename;
    for (int32_t i = 0; i < Imports; i++)
    {
        for (int32_t Steps = 0, Outer = Linker.ImportMap(i).PackageIndex; Outer;
             Outer = Linker.ImportMap(~Outer).PackageIndex)
        {
            if (++Steps > Imports)
                appThrowCorruptPackage(File, "the outers of import %i form a cycle", i);
        }
    }
    for (int32_t i = 0; i < Exports; i++)
    {
        for (int32_t Steps = 0, Outer = Linker.ExportMap(i).PackageIndex; Outer > 0;
             Outer = Linker.ExportMap(Outer - 1).PackageIndex)
        {
            if (++Steps > Exports)
                appThrowCorruptPackage(File, "the outers of export %i form a cycle", i);
        }
    }
}
}

ULinkerLoad::ULinkerLoad(UObject* InRoot, const char* InFilename, uint32_t InLoadFlags)
    : ULinker(InRoot, InFilename), LoadFlags(InLoadFlags), Verified(0), Loader(nullptr)
{
    for (int32_t& Head : ExportHash)
        Head = INDEX_NONE;
    PackageVersion = PACKAGE_FILE_VERSION;
    Loading = 1;
    Persistent = 1;
    ForEditor = GIsEditor;
    Reserved1 = 1;
    Reserved2 = 1;
}

ULinkerLoad* ULinkerLoad::OpenReader(UObject* InRoot, const char* InFilename, uint32_t InLoadFlags)
{
    UObject* Memory = AllocateObject(StaticClass(), GetTransientPackage(), NAME_None, 0, nullptr, GError);
    if (!Memory)
        return nullptr;
    auto* Linker = ::new (Memory) ULinkerLoad(InRoot, InFilename, InLoadFlags);
    try
    {
        Linker->Open();
    }
    catch (const char* Error)
    {
        FCaughtText Text(Error);
        Linker->RouteDestroy();
        delete Linker;
        appThrowf("%s", *Text);
    }
    return Linker;
}

void ULinkerLoad::Open()
{
    GLog->Logf("Loading: %s", QualifiedNameOf(LinkerRoot));
    // A read that fails is this reader's load error (FLinkerFile), not the program's fatal
    // one: another program may cut the file short while it is read.
    FArchive* File = GFileManager->CreateFileReader(*Filename, 0, GNull);
    if (!File)
        appThrowCoreError("OpenFailed", {});
    Loader = new FLinkerFile(File, *Filename);
    for (int32_t i = 0; i < GObjLoaders.Num(); i++)
    {
        if (GetLoader(i)->LinkerRoot == LinkerRoot)
            appThrowCoreError("LinkerExists", {LinkerRoot->GetName()});
    }
    if (GWarn)
        GWarn->StatusUpdate(0, 0, "%s",
                            appFormatLocalized(appStaticString1024(), 1024, LocalizeProgress("Loading", "Core"),
                                               {*Filename}));
    ReadSummary();
    CheckTables();
    ReadTables();
    BuildExportHash();
    GObjLoaders.AddItem(this);
    if (!(LoadFlags & LOAD_NoVerify))
        VerifyImports();
    Success = 1;
}

void ULinkerLoad::ReadSummary()
{
    *this << Summary;
    if (Error)
        appThrowCorruptPackage(*Filename, "the summary's generation or heritage list lies outside the file");
    PackageVersion = Summary.FileVersion;
    if (UPackage* Package = Cast<UPackage>(LinkerRoot))
        Package->PackageFlags = Summary.PackageFlags;
    if (Summary.Tag != PACKAGE_FILE_TAG)
    {
        if (GWarn)
            GWarn->Log(LocalizeCoreError("BinaryFormat", {*Filename}));
        appThrowCoreError("Aborted", {});
    }
    if (Summary.FileVersion < PACKAGE_MIN_QUIET_VERSION)
    {
        // Without a feedback device nobody can say yes.
        char Question[1024];
        appFormatLocalized(Question, sizeof(Question), LocalizeQuery("OldVersion", "Core"), {*Filename});
        if (!GWarn || !GWarn->AskYesNo("%s", Question))
            appThrowCoreError("Aborted", {});
    }
}

// Each table must fit in the file from its offset, at the fewest bytes an entry can take.
void ULinkerLoad::CheckTables()
{
    struct FTable
    {
        const char* Name;
        int32_t Count;
        int32_t Offset;
        int32_t MinBytes;
    };
    const FTable Tables[] = {{"name", Summary.NameCount, Summary.NameOffset, MIN_NAME_BYTES},
                             {"import", Summary.ImportCount, Summary.ImportOffset, MIN_IMPORT_BYTES},
                             {"export", Summary.ExportCount, Summary.ExportOffset, MIN_EXPORT_BYTES}};
    const int64_t Size = Loader->TotalSize();
    for (const FTable& Table : Tables)
    {
        if (Table.Count < 0 || (Table.Count > 0 && (Table.Offset < 0 || Table.Offset > Size
                                                     || int64_t{Table.Count} * Table.MinBytes > Size - Table.Offset)))
            appThrowCorruptPackage(*Filename, "the %s table (%i entries at %i) does not fit in the file", Table.Name,
                                   Table.Count, Table.Offset);
    }
}

void ULinkerLoad::ReadTables()
{
    NameMap.Empty(Summary.NameCount);
    ImportMap.Empty(Summary.ImportCount);
    ExportMap.Empty(Summary.ExportCount);
    ReadNames();
    FLinkerDirectReader Tables(*this);
    if (Summary.ImportCount > 0)
    {
        Seek(Summary.ImportOffset);
        for (int32_t i = 0; i < Summary.ImportCount; i++)
            SerializeImportEntry(Tables, *new (ImportMap) FImportEntry);
    }
    if (Summary.ExportCount > 0)
    {
        Seek(Summary.ExportOffset);
        for (int32_t i = 0; i < Summary.ExportCount; i++)
        {
            FExportEntry& Export = *new (ExportMap) FExportEntry;
            Tables.ReadRecord(MAX_EXPORT_BYTES, [&](auto& Ar) { SerializeExportEntry(Ar, Export); });
        }
    }
    CheckIndexRanges(*this);
    CheckOuterChains(*this);
}

// Names stored for other run modes (their flags share no bit with this run's) read as None.
// The entries are read a batch at a time and their names made together (MakeHashedNames);
// a damaged entry still finds every name before it made.
void ULinkerLoad::ReadNames()
{
    if (Summary.NameCount <= 0)
        return;
    Seek(Summary.NameOffset);
    FLinkerDirectReader Tables(*this);
    constexpr int32_t BATCH = 128; // as many as the name table looks up side by side
    FNameEntry Entries[BATCH];
    const char* Texts[BATCH];
    uint32_t Keys[BATCH];
    int32_t Pending = 0;
    // Made straight into room added once a batch: added one call a name, the names cost a
    // tenth more.
    auto MakePending = [&] {
        if (Pending == 0)
            return;
        const int32_t First = NameMap.Add(Pending);
        MakeHashedNames(Texts, Keys, Pending, &NameMap(First));
        Pending = 0;
    };
    FLinkerFile& File = LinkerFileOf(*this);
    const bool StringForm = PackageVersion >= PACKAGE_STRING_NAMES_VERSION;
    for (int32_t i = 0; i < Summary.NameCount; i++)
    {
        FReadName Name;
        if (!StringForm || !ReadNameFromWindow(File, Entries[Pending], Name))
        {
            // Read outside the window, the entry may move it: the texts in it are made first.
            MakePending();
            FNameEntry& Entry = Entries[0];
            Entry.Flags = 0;
            LoadNameEntry(Tables, Entry);
            Name = {Entry.Name, Entry.Flags, appStrCrcCaps(Entry.Name)};
        }
        if (Error)
        {
            MakePending();
            appThrowCorruptPackage(*Filename, "name %i is damaged or longer than %i characters", i, NAME_SIZE - 1);
        }
        const bool ForThisRun = Name.Flags & ContextFlags;
        Keys[Pending] = ForThisRun ? Name.Hash : 0; // the empty text's
        Texts[Pending++] = ForThisRun ? Name.Text : "";
        if (Pending == BATCH)
            MakePending();
    }
    MakePending();
}

void ULinkerLoad::BuildExportHash()
{
    for (int32_t& Head : ExportHash)
        Head = INDEX_NONE;
    // Exports of one class mostly come one after another: the names of their class are found
    // once for each run of them, not once for each export.
    int32_t ClassIndex = 0;
    uint32_t ClassShare = 0;
    for (int32_t i = 0; i < ExportMap.Num(); i++)
    {
        FExportEntry& Export = ExportMap(i);
        if (i == 0 || Export.ClassIndex != ClassIndex)
        {
            ClassIndex = Export.ClassIndex;
            ClassShare = ClassHashShare(ExportClassName(i), ExportClassPackage(i));
        }
        int32_t& Head = ExportHash[HashBucket(ClassShare, Export.ObjectName)];
        Export.HashNext = Head;
        Head = i;
    }
}

FName ULinkerLoad::ExportClassName(int32_t i)
{
    const int32_t ClassIndex = ExportMap(i).ClassIndex;
    if (ClassIndex < 0)
        return ImportMap(~ClassIndex).ObjectName;
    if (ClassIndex > 0)
        return ExportMap(ClassIndex - 1).ObjectName;
    return NAME_Class;
}

FName ULinkerLoad::ExportClassPackage(int32_t i)
{
    const int32_t ClassIndex = ExportMap(i).ClassIndex;
    if (ClassIndex < 0)
    {
        const int32_t Outer = ImportMap(~ClassIndex).PackageIndex;
        return Outer ? ImportMap(~Outer).ObjectName : FName(NAME_None);
    }
    if (ClassIndex > 0)
        return LinkerRoot->GetFName();
    return NAME_Core;
}

int32_t ULinkerLoad::FindExportIndex(FName ClassName, FName ClassPackage, FName ObjectName, int32_t PackageIndex)
{
    for (;;)
    {
        const int32_t Bucket = HashBucket(ClassHashShare(ClassName, ClassPackage), ObjectName);
        for (int32_t i = ExportHash[Bucket]; i != INDEX_NONE; i = ExportMap(i).HashNext)
        {
            const FExportEntry& Export = ExportMap(i);
            if (Export.ObjectName == ObjectName && (PackageIndex == INDEX_NONE || Export.PackageIndex == PackageIndex)
                && ExportClassName(i) == ClassName && ExportClassPackage(i) == ClassPackage)
                return i;
        }
        // Meshes of older packages were saved as level-of-detail meshes.
        if (appStricmp(*ClassName, "Mesh") != 0)
            return INDEX_NONE;
        ClassName = FName("LodMesh");
    }
}

UObject* ULinkerLoad::Create(UClass* ObjectClass, FName ObjectName, uint32_t InLoadFlags, UBOOL FailIfMissing)
{
    const int32_t Index =
        FindExportIndex(ObjectClass->GetFName(), ObjectClass->GetOuter()->GetFName(), ObjectName, INDEX_NONE);
    if (Index != INDEX_NONE)
        return (InLoadFlags & LOAD_NoCreate) ? reinterpret_cast<UObject*>(intptr_t(-1)) : CreateExport(Index);
    if (FailIfMissing)
        appThrowCoreError("FailedCreate", {ObjectClass->GetName(), *ObjectName});
    return nullptr;
}

void ULinkerLoad::Serialize(void* V, int32_t Length)
{
    LinkerFileOf(*this).Read(V, Length);
}

void appThrowBadNameIndex(const ULinkerLoad& Linker, int32_t Index)
{
    appThrowCorruptPackage(*Linker.Filename, "Bad name index %i/%i", Index, Linker.NameMap.Num());
}

FArchive& ULinkerLoad::operator<<(FName& Name)
{
    FLinkerDirectReader(*this) << Name;
    return *this;
}

FArchive& ULinkerLoad::operator<<(UObject*& Object)
{
    Object = IndexToObject(LinkerFileOf(*this).ReadPackedIndex());
    return *this;
}

int32_t ULinkerLoad::Tell()
{
    return Loader->Tell();
}

int32_t ULinkerLoad::TotalSize()
{
    return Loader->TotalSize();
}

void ULinkerLoad::Seek(int32_t InPos)
{
    Loader->Seek(InPos);
}
