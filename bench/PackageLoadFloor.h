// The floor that the package format and the steps of a load set for a package of one class with
// plain values (ints and strings): not a peer, but plain code that does only the work they fix, and
// nothing a load adds to be safe or general.
//
// One round reads the file with pread() in pieces of the load's window (128 KB) into buffers kept
// between rounds, each byte once: the summary; the name table (each name's text hashed and its bin
// of the name table walked to its entry, whose text is compared: HashChainFloor.h); the import and
// the export table (their packed indices); and every export entered in the reader's 256-bin export
// hash. Then, in turn as a load must: every export made (the class and outer checked as making an
// object checks them, the object's bin of the object hash walked to its end, its memory taken from
// the allocator, the class's defaults copied in, its header written, a slot of the object table
// taken, its bin's head set, the class's constructor run); every object's data read (its class
// preloaded and its bytes counted through calls as through a table, each tag's name, info byte,
// size and element, its property found on the class's list by name, the tag's type and element
// checked against it, an int copied, a string's characters copied into storage of their own from
// the allocator, the bytes read checked against the export's size); every object post-loaded
// through a call. The objects go into the object hash's own bins, and out again after the round:
// a copy of the bins made just before the round came to it from the cache, where a load finds
// them in whatever state the work since the last load left them. It checks nothing else, finds
// the names' entries and the tables' ends told beforehand, and leaves out what a load does once
// whatever the package (finding the file, the log lines, the imports' checks, which open the
// packages they come from). A round's time is also given step by step (the tables, the objects
// made, their values read, their post-loads), so that a load's own steps can be set beside the
// floor's, and the floor's beside read().
#pragma once

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "BenchSupport.h"
#include "CoreGlobals.h"
#include "Foundation/VoArchivePrivate.h"
#include "HashChainFloor.h"
#include "Object/VoObjPrivate.h"
#include "Package/VoPropTag.h"
#include "VoClass.h"
#include "VoProp.h"

class FPackageLoadFloor
{
public:
    // Every export of the package at Path is of Class, an object of the package Outer.
    FPackageLoadFloor(const std::filesystem::path& InPath, UClass* InClass, UObject* InOuter)
        : Path(InPath), Class(InClass), OuterIndex(InOuter->GetIndex()), Outer(InOuter),
          Size(uint32_t(InClass->GetPropertiesSize())), Window(WINDOW_BYTES)
    {
        // Called through pointers the compiler cannot see through, as through a class's table.
        benchmark::DoNotOptimize(SerializeStep);
        benchmark::DoNotOptimize(PostLoadStep);
        benchmark::DoNotOptimize(ClassStep);
        benchmark::DoNotOptimize(CountStep);
        ContextFlags =
            (GIsEditor ? RF_LoadForEdit : 0) | (GIsClient ? RF_LoadForClient : 0) | (GIsServer ? RF_LoadForServer : 0);
        for (UProperty* Property = Class->PropertyLink; Property; Property = Property->PropertyLinkNext)
            Properties.push_back({Property->GetFName().GetIndex(), Property->Offset, Property->GetTypeId(),
                                  Property->ArrayDim, Property->ElementSize,
                                  !(Property->PropertyFlags & (CPF_Native | CPF_Transient))});
        for (UProperty* Property = Class->ConstructorLink; Property; Property = Property->ConstructorLinkNext)
            Owning.push_back({Property->Offset, Property->ArrayDim * Property->ElementSize});
        // Told beforehand where each table ends, and where each name's walk ends: its entry in the
        // name table, which holds the package's names once it has been loaded.
        File = open(Path.c_str(), O_RDONLY);
        std::vector<uint8_t> Whole(std::filesystem::file_size(Path));
        FileSize = int32_t(Whole.size());
        if (File < 0 || pread(File, Whole.data(), Whole.size(), 0) != ssize_t(Whole.size()))
            std::abort();
        close(File);
        std::memcpy(Summary, Whole.data(), sizeof(Summary));
        FReader Reader{Whole.data() + NameOffset()};
        for (int32_t i = 0; i < NameCount(); i++)
        {
            const int32_t Length = Reader.Packed();
            Targets.push_back(FName::GetEntry(FName(Reader.Text(Length), FNAME_Find).GetIndex()));
            Reader.Skip(4);
        }
        NameTable.resize(size_t(Reader.At - Whole.data() - NameOffset()));
        NameMap.assign(size_t(NameCount()), NAME_None);
        NameHashes.assign(size_t(NameCount()), 0);
        Reader.At = Whole.data() + ImportOffset();
        for (int32_t i = 0; i < ImportCount(); i++)
            ReadImport(Reader);
        ImportTable.resize(size_t(Reader.At - Whole.data() - ImportOffset()));
        Reader.At = Whole.data() + ExportOffset();
        for (int32_t i = 0; i < ExportCount(); i++)
            ReadExport(Reader);
        ExportTable.resize(size_t(Reader.At - Whole.data() - ExportOffset()));
        Imports.clear();
        Exports.clear();
    }

    ~FPackageLoadFloor() { Unload(); }
    FPackageLoadFloor(const FPackageLoadFloor&) = delete;
    FPackageLoadFloor& operator=(const FPackageLoadFloor&) = delete;

    // The CPU seconds of a round's steps, in the order a load takes them: the summary and the
    // tables (names, imports, exports, the export hash); every export's object made; every
    // object's values read; every object post-loaded.
    struct FSteps
    {
        double Tables = 0.0;
        double Make = 0.0;
        double Read = 0.0;
        double PostLoad = 0.0;

        double Total() const { return Tables + Make + Read + PostLoad; }
    };

    // The CPU seconds of one round; what it made is freed afterwards, outside the timing.
    double Seconds() { return Steps().Total(); }

    // One round, step by step.
    FSteps Steps()
    {
        const FSteps Spent = Load();
        Unload();
        return Spent;
    }

private:
    // The object header as the object system lays it out.
    struct FHeader
    {
        const void* Table;
        int32_t Index;
        FHeader* HashNext;
        void* StateFrame;
        void* Linker;
        int32_t LinkerIndex;
        UObject* Outer;
        uint32_t Flags;
        int32_t Name;
        UClass* Class;
    };
    static_assert(sizeof(FHeader) == sizeof(UObject) && offsetof(FHeader, HashNext) == 16
                  && offsetof(FHeader, Outer) == 48 && offsetof(FHeader, Name) == 60);

    // A string's storage as the string keeps it.
    struct FText
    {
        char* Data;
        int32_t Num;
        int32_t Max;
    };

    struct FProperty
    {
        int32_t Name;
        int32_t Offset;
        int32_t Type;
        int32_t ArrayDim;
        int32_t ElementSize;
        bool Serialised;
    };

    // A value that owns memory: a string, an array.
    struct FOwning
    {
        int32_t Offset;
        int32_t Bytes;
    };

    struct FImport
    {
        int32_t ClassPackage, ClassName, PackageIndex, ObjectName;
    };

    struct FExport
    {
        int32_t ClassIndex, SuperIndex, PackageIndex, ObjectName;
        uint32_t ObjectNameHash;
        uint32_t Flags;
        int32_t SerialSize, SerialOffset;
        int32_t HashNext;
        FHeader* Object;
    };

    struct FReader
    {
        const uint8_t* At;

        uint8_t Byte() { return *At++; }
        uint16_t Word()
        {
            uint16_t Value;
            std::memcpy(&Value, At, 2);
            At += 2;
            return Value;
        }
        int32_t Int()
        {
            int32_t Value;
            std::memcpy(&Value, At, 4);
            At += 4;
            return Value;
        }
        [[gnu::always_inline]] int32_t Packed()
        {
            return DecodePackedIndex([this] { return *At++; });
        }
        const char* Text(int32_t Length)
        {
            const char* Text = reinterpret_cast<const char*>(At);
            At += Length;
            return Text;
        }
        void Skip(int32_t Count) { At += Count; }
    };

    // As the load reads its file: 128 KB at a time.
    static constexpr int32_t WINDOW_BYTES = 128 * 1024;

    int32_t NameCount() const { return Summary[3]; }
    int32_t NameOffset() const { return Summary[4]; }
    int32_t ExportCount() const { return Summary[5]; }
    int32_t ExportOffset() const { return Summary[6]; }
    int32_t ImportCount() const { return Summary[7]; }
    int32_t ImportOffset() const { return Summary[8]; }

    // Count bytes of the file at Offset into Into.
    void ReadAt(uint8_t* Into, int32_t Count, int32_t Offset) const
    {
        if (pread(File, Into, size_t(Count), Offset) != Count)
            std::abort();
    }

    // The bytes of a table, read into Table (as large) in windows of the load's size.
    FReader ReadTable(std::vector<uint8_t>& Table, int32_t Offset)
    {
        const int32_t Count = int32_t(Table.size());
        for (int32_t Done = 0; Done < Count; Done += WINDOW_BYTES)
            ReadAt(Table.data() + Done, std::min(WINDOW_BYTES, Count - Done), Offset + Done);
        return FReader{Table.data()};
    }

    int32_t NameOf(FReader& Reader) const { return NameMap[size_t(Reader.Packed())]; }

    void ReadImport(FReader& Reader)
    {
        FImport& Import = Imports.emplace_back();
        Import.ClassPackage = NameOf(Reader);
        Import.ClassName = NameOf(Reader);
        Import.PackageIndex = Reader.Int();
        Import.ObjectName = NameOf(Reader);
    }

    void ReadExport(FReader& Reader)
    {
        FExport& Export = Exports.emplace_back();
        Export.ClassIndex = Reader.Packed();
        Export.SuperIndex = Reader.Packed();
        Export.PackageIndex = Reader.Int();
        const size_t Name = size_t(Reader.Packed());
        Export.ObjectName = NameMap[Name];
        Export.ObjectNameHash = NameHashes[Name];
        Export.Flags = uint32_t(Reader.Int());
        Export.SerialSize = Reader.Packed();
        Export.SerialOffset = Export.SerialSize ? Reader.Packed() : 0;
        Export.Object = nullptr;
    }

    FSteps Load()
    {
        FSteps Spent;
        Spent.Tables = CpuSecondsOf([&] { ReadTables(); });
        Spent.Make = CpuSecondsOf([&] {
            for (FExport& Export : Exports)
            {
                if (Export.Flags & ContextFlags)
                    Make(Export);
            }
        });
        Spent.Read = CpuSecondsOf([&] {
            WindowStart = WindowEnd = 0;
            for (FHeader* Object : Loaded)
                SerializeStep(*this, *Object);
        });
        Spent.PostLoad = CpuSecondsOf([&] {
            for (FHeader* Object : Loaded)
                PostLoad(*Object);
            close(File);
        });
        return Spent;
    }

    // The file opened, its summary and tables read, and the exports hashed.
    void ReadTables()
    {
        File = open(Path.c_str(), O_RDONLY);
        if (File < 0)
            std::abort();
        ReadAt(reinterpret_cast<uint8_t*>(Summary), sizeof(Summary), 0);
        ReadNames();
        Imports.clear();
        FReader Reader = ReadTable(ImportTable, ImportOffset());
        for (int32_t i = 0; i < ImportCount(); i++)
            ReadImport(Reader);
        Exports.clear();
        Reader = ReadTable(ExportTable, ExportOffset());
        for (int32_t i = 0; i < ExportCount(); i++)
            ReadExport(Reader);
        HashExports();
    }

    void PostLoad(FHeader& Object) const
    {
        if (!(Object.Flags & RF_NeedPostLoad))
            return;
        Object.Flags &= ~(RF_NeedPostLoad | RF_PostLoadReached);
        PostLoadStep(Object);
        if (!(Object.Flags & RF_PostLoadReached))
            std::abort();
    }

    void ReadNames()
    {
        FReader Reader = ReadTable(NameTable, NameOffset());
        NameMap.clear();
        NameHashes.clear();
        for (size_t i = 0, Count = size_t(NameCount()); i < Count; i++)
        {
            const char* Text = Reader.Text(Reader.Packed());
            const uint32_t Flags = uint32_t(Reader.Int());
            const FNameEntry* Entry = nullptr;
            if (Flags & ContextFlags)
            {
                Entry = NameHeads.WalkTo(Text, Targets[i], Seen);
                Seen += uint32_t(strcasecmp(Entry->Name, Text));
            }
            NameMap.push_back(Entry ? Entry->Index : NAME_None);
            NameHashes.push_back(Entry ? Entry->Hash : 0);
        }
    }

    // Each export in its bin, by its class's name and package and its own name.
    void HashExports()
    {
        for (int32_t& Head : ExportHash)
            Head = INDEX_NONE;
        for (int32_t i = 0; i < int32_t(Exports.size()); i++)
        {
            FExport& Export = Exports[size_t(i)];
            const FImport& ClassImport = Imports[size_t(~Export.ClassIndex)];
            const int32_t Package = Imports[size_t(~ClassImport.PackageIndex)].ObjectName;
            int32_t& Head = ExportHash[uint32_t(ClassImport.ClassName * 7 + Package * 31 + Export.ObjectName) & 255];
            Export.HashNext = Head;
            Head = i;
        }
    }

    static bool IsChildOf(const UClass* Class, const UClass* Base)
    {
        for (; Class; Class = Class->GetSuperClass())
        {
            if (Class == Base)
                return true;
        }
        return false;
    }

    void Make(FExport& Export)
    {
        // The class and its outer as making an object checks them.
        if (!Class->ClassWithin || !Class->ClassConstructor || Class->GetIndex() == INDEX_NONE
            || (Class->ClassFlags & CLASS_Abstract) || !IsChildOf(Outer->GetClass(), Class->ClassWithin)
            || GReportConflicts)
            std::abort();
        UObject*& Head = GObjHash.HeadOf(Export.ObjectNameHash, OuterIndex);
        WalkObjectChainTo(Head, nullptr, Seen);
        auto* Object = static_cast<FHeader*>(appMalloc(Size, "Object"));
        std::memcpy(Object, Class->Defaults.GetData(), Size);
        // Values that own memory are made afresh (the defaults' strings are empty).
        for (const FOwning& Value : Owning)
            std::memset(reinterpret_cast<uint8_t*>(Object) + Value.Offset, 0, size_t(Value.Bytes));
        int32_t Index;
        if (!Available.empty())
        {
            Index = Available.back();
            Available.pop_back();
        }
        else
        {
            Index = int32_t(Table.size());
            Table.push_back(nullptr);
        }
        Table[size_t(Index)] = Object;
        Object->Index = Index;
        Object->HashNext = reinterpret_cast<FHeader*>(Head);
        Object->StateFrame = nullptr;
        Object->Linker = nullptr;
        Object->LinkerIndex = int32_t(&Export - Exports.data());
        Object->Outer = Outer;
        Object->Flags = (Export.Flags & RF_LoadMask) | RF_NeedLoad | RF_NeedPostLoad;
        Object->Name = Export.ObjectName;
        Object->Class = Class;
        Head = reinterpret_cast<UObject*>(Object);
        if (Table[size_t(Object->Index)] != Object || (Class->ClassFlags & CLASS_PerObjectConfig))
            std::abort();
        Class->ClassConstructor(Object);
        Export.Object = Object;
        Loaded.push_back(Object);
    }

    void ReadData(FHeader& Object)
    {
        const FExport& Export = Exports[size_t(Object.LinkerIndex)];
        if (Export.SerialOffset < WindowStart || Export.SerialOffset + Export.SerialSize > WindowEnd)
        {
            // Objects larger than the window take a window of their own size.
            WindowStart = Export.SerialOffset;
            const int32_t Count = std::max(Export.SerialSize, std::min(WINDOW_BYTES, FileSize - WindowStart));
            Window.resize(std::max(Window.size(), size_t(Count)));
            ReadAt(Window.data(), Count, WindowStart);
            WindowEnd = WindowStart + Count;
        }
        FReader Reader{Window.data() + (Export.SerialOffset - WindowStart)};
        // Not a structure, whose super would be read first; its class asked to be read (it is
        // compiled in), and no state frame.
        if (IsChildOf(Object.Class, UStruct::StaticClass()) || (Object.Flags & RF_HasStateFrame) || Object.StateFrame)
            std::abort();
        ClassStep(Object.Class);
        Object.Flags = (Object.Flags & ~RF_NeedLoad) | RF_Preloading | RF_SerializeReached;
        while (ReadTaggedValue(Reader, reinterpret_cast<uint8_t*>(&Object)))
        {
        }
        if (Reader.At - Window.data() != Export.SerialOffset + Export.SerialSize - WindowStart)
            std::abort();
        Object.Flags &= ~RF_Preloading;
        CountStep(Size);
    }

    // One tag and its value into the object at Data; false at the tag named None.
    bool ReadTaggedValue(FReader& Reader, uint8_t* Data)
    {
        const int32_t Name = NameMap[size_t(Reader.Packed())];
        if (Name == NAME_None)
            return false;
        const uint8_t Info = Reader.Byte();
        const int32_t Type = Info & 0x0F;
        const int32_t SizeCode = (Info >> 4) & 7;
        const int32_t ValueSize = SizeCode < 5    ? TAG_FIXED_SIZES[SizeCode]
                                  : SizeCode == 5 ? Reader.Byte()
                                  : SizeCode == 6 ? Reader.Word()
                                                  : Reader.Int();
        const int32_t ArrayIndex = (Info & 0x80) && Type != TAG_TYPE_BOOL ? ArrayIndexOf(Reader) : 0;
        const FProperty* Property = Properties.data();
        while (Property->Name != Name)
            Property++;
        if (Type != Property->Type || ArrayIndex >= Property->ArrayDim || !Property->Serialised)
            std::abort();
        uint8_t* Value = Data + Property->Offset + ArrayIndex * Property->ElementSize;
        if (Type == NAME_IntProperty)
            std::memcpy(Value, Reader.Text(4), 4);
        else
            ReadText(Reader, *reinterpret_cast<FText*>(Value));
        Seen += uint32_t(ValueSize);
        return true;
    }

    // A stored string: its storage reallocated to its count, its characters copied; a count of one
    // (the terminator alone) leaves it empty.
    static void ReadText(FReader& Reader, FText& Text)
    {
        const int32_t Count = Reader.Packed();
        Text.Data = static_cast<char*>(appMalloc(uint32_t(Count), "FArray"));
        std::memcpy(Text.Data, Reader.Text(Count), size_t(Count));
        Text.Num = Text.Max = Count;
        if (Count == 1)
        {
            appFree(Text.Data);
            Text = {};
        }
    }

    // An object's Serialize and PostLoad are calls through its class's table, as are the archive's
    // Preload of the object's class and its count of the object's bytes.
    using FSerializeStep = void (*)(FPackageLoadFloor&, FHeader&);
    using FPostLoadStep = void (*)(FHeader&);
    using FClassStep = void (*)(UClass*);
    using FCountStep = void (*)(uint32_t);
    static void PreloadClass(UClass*) {}
    static void CountBytes(uint32_t) {}
    static void SerializeObject(FPackageLoadFloor& Floor, FHeader& Object) { Floor.ReadData(Object); }
    static void PostLoadObject(FHeader& Object) { Object.Flags |= RF_PostLoadReached; }

    static int32_t ArrayIndexOf(FReader& Reader)
    {
        const uint8_t First = Reader.Byte();
        if (First < 0x80)
            return First;
        int32_t Index = First & 0x3F;
        for (int32_t i = First < 0xC0 ? 1 : 3; i > 0; i--)
            Index = Index << 8 | Reader.Byte();
        return Index;
    }

    void Unload()
    {
        // Out of the bins newest first, which leaves each bin as it was.
        for (auto Object = Loaded.rbegin(); Object != Loaded.rend(); ++Object)
        {
            UObject*& Head = GObjHash.HeadOf(Exports[size_t((*Object)->LinkerIndex)].ObjectNameHash, OuterIndex);
            if (Head != reinterpret_cast<UObject*>(*Object))
                std::abort();
            Head = reinterpret_cast<UObject*>((*Object)->HashNext);
        }
        for (FHeader* Object : Loaded)
        {
            for (const FProperty& Property : Properties)
            {
                if (Property.Type == NAME_StrProperty)
                    appFree(reinterpret_cast<FText*>(reinterpret_cast<uint8_t*>(Object) + Property.Offset)->Data);
            }
            Available.push_back(Object->Index);
            Table[size_t(Object->Index)] = nullptr;
            appFree(Object);
        }
        Loaded.clear();
    }

    std::filesystem::path Path;
    UClass* Class;
    int32_t OuterIndex;
    UObject* Outer;
    uint32_t Size;
    uint32_t ContextFlags;
    int File = -1;
    int32_t FileSize;
    int32_t Summary[9];
    std::vector<uint8_t> NameTable, ImportTable, ExportTable;
    std::vector<uint8_t> Window;
    int32_t WindowStart = 0, WindowEnd = 0;
    FNameBinHeads NameHeads;
    std::vector<const FNameEntry*> Targets;
    std::vector<FProperty> Properties;
    std::vector<FOwning> Owning;
    std::vector<int32_t> NameMap;
    std::vector<uint32_t> NameHashes;
    std::vector<FImport> Imports;
    std::vector<FExport> Exports;
    int32_t ExportHash[256];
    std::vector<FHeader*> Table;
    std::vector<int32_t> Available;
    std::vector<FHeader*> Loaded;
    FSerializeStep SerializeStep = &SerializeObject;
    FPostLoadStep PostLoadStep = &PostLoadObject;
    FClassStep ClassStep = &PreloadClass;
    FCountStep CountStep = &CountBytes;
    uint32_t Seen = 0;
};
