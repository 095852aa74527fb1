#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "LoaderTestSupport.h"
#include "ScriptAssembler.h"
#include "VoBitStream.h"
#include "VoPackage.h"
#include "VoPackageMap.h"

namespace
{
// Packages saved by the package writer and opened again under the file's name, whose readers
// the maps number.
class PackageMap : public FLoaderTest
{
protected:
    void SetUp() override
    {
        FLoaderTest::SetUp();
        TestPackage->SetFlags(RF_Public);
        Node = ImportableClass("MapNode", UObject::ClassConstructor, sizeof(UObject));
        Link = Add<UObjectProperty>(Node, "Link");
        Link->PropertyClass = UObject::StaticClass();
        Finish(Node);
        // The test package's file: empty and never shared, so that it adds no record.
        Generate(R"({"version": 73, "names": ["None"], "package_flags": 4})", "ObjTest.u");
    }

    // Saves public nodes of the given names (linking to Links in turn, when given) as the
    // package Name and opens its reader; the exports are not made.
    ULinkerLoad* Saved(const std::string& Name, const std::vector<std::string>& Nodes,
                       const std::vector<UObject*>& Links = {})
    {
        UPackage* Source = SourceOf(Name);
        for (size_t i = 0; i < Nodes.size(); i++)
        {
            UObject* Object = Make(Node, Nodes[i].c_str(), Source);
            Object->SetFlags(RF_Public);
            if (!Links.empty())
                LinkOf(Object) = Links[i % Links.size()];
        }
        return SaveAndOpen(Name);
    }

    static UPackage* SourceOf(const std::string& Name)
    {
        return KeepForTest(UObject::FindOrCreatePackage(nullptr, ("Src" + Name).c_str()));
    }

    // Saves the objects made in SourceOf(Name) as the package Name and opens its reader.
    ULinkerLoad* SaveAndOpen(const std::string& Name, uint32_t LoadFlags = LOAD_None)
    {
        UPackage* Source = SourceOf(Name);
        FKeepingDevice SaveErrors;
        const std::string Path = Folder / (Name + ".u");
        EXPECT_TRUE(UObject::SavePackage(Source, nullptr, RF_Public, Path.c_str(), &SaveErrors, nullptr))
            << (SaveErrors.Texts.empty() ? "" : SaveErrors.Texts[0]);
        UObject::BeginLoad();
        ULinkerLoad* Linker = KeepForTest(UObject::OpenPackageLinker(nullptr, Path.c_str(), LoadFlags, nullptr, nullptr));
        UObject::EndLoad();
        EXPECT_TRUE(Linker) << (Log.Texts.empty() ? "" : Log.Texts.back());
        return Linker;
    }

    static std::vector<std::string> Numbered(const char* Prefix, int32_t Count)
    {
        std::vector<std::string> Names;
        for (int32_t i = 0; i < Count; i++)
            Names.push_back(Prefix + std::to_string(i));
        return Names;
    }

    UPackageMap* NewMap(UClass* Class = UPackageMap::StaticClass())
    {
        return KeepForTest(static_cast<UPackageMap*>(
            UObject::ConstructObject(Class, UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError)));
    }

    UObject*& LinkOf(UObject* Object)
    {
        return *reinterpret_cast<UObject**>(reinterpret_cast<uint8_t*>(Object) + Link->Offset);
    }

    // The name as it travels through Map: whether a real index went, its value, and the
    // name the map reads back.
    struct FSentName
    {
        UBOOL Real;
        uint32_t Value;
        FName Read;
    };
    static FSentName Send(UPackageMap* Map, FName Name)
    {
        FBitWriter Writer(64);
        const UBOOL Real = Map->SerializeName(Writer, Name);
        FBitReader Values(Writer.GetData(), Writer.GetNumBits());
        const uint32_t Value = Values.ReadInt(static_cast<uint32_t>(Map->MaxNameIndex) + 1);
        FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
        FName Read("Placeholder");
        EXPECT_TRUE(Map->SerializeName(Reader, Read));
        return {Real, Value, Read};
    }

    static int32_t ExportNamed(ULinkerLoad* Linker, const char* Name)
    {
        for (int32_t i = 0; i < Linker->ExportMap.Num(); i++)
        {
            if (Linker->ExportMap(i).ObjectName == FName(Name))
                return i;
        }
        return INDEX_NONE;
    }

    static int32_t ImportNamed(ULinkerLoad* Linker, const char* Name)
    {
        for (int32_t i = 0; i < Linker->ImportMap.Num(); i++)
        {
            if (Linker->ImportMap(i).ObjectName == FName(Name))
                return i;
        }
        return INDEX_NONE;
    }

    UClass* Node = nullptr;
    UObjectProperty* Link = nullptr;
};

TEST_F(PackageMap, NumbersExportsPackageAfterPackage)
{
    ULinkerLoad* First = Saved("NetA", Numbered("A", 10));
    ULinkerLoad* Second = Saved("NetB", Numbered("B", 5));
    ASSERT_TRUE(First && Second);
    UPackageMap* Map = NewMap();
    EXPECT_EQ(Map->AddLinker(First), 0);
    EXPECT_EQ(Map->AddLinker(Second), 1);
    EXPECT_EQ(Map->AddLinker(First), 0);
    Map->Compute();
    EXPECT_EQ(Map->GetMaxObjectIndex(), 15);
    EXPECT_EQ(Map->List(1).ObjectBase, 10);
    EXPECT_EQ(Map->List(1).FileSize, Second->Loader->TotalSize());
    EXPECT_TRUE(Map->List(1).Guid == Second->Summary.Guid);
    EXPECT_STREQ(*Map->List(1).Url, *Second->Filename); // the writer's packages are downloadable

    EXPECT_EQ(Map->IndexToObject(13, 0), nullptr); // not made without the load flag
    UObject* Object = Map->IndexToObject(13, 1);
    ASSERT_TRUE(Object);
    EXPECT_EQ(Object->GetLinker(), Second);
    EXPECT_EQ(Object->GetLinkerIndex(), 3);
    EXPECT_EQ(Object->GetFName(), Second->ExportMap(3).ObjectName);
    EXPECT_FALSE(Object->GetFlags() & RF_NeedLoad); // the bracket's end loaded it
    EXPECT_EQ(Map->IndexToObject(13, 1), Object);
    EXPECT_EQ(Map->ObjectToIndex(Object), 13);
    for (int32_t Index : {15, 1000, -1})
        EXPECT_EQ(Map->IndexToObject(Index, 1), nullptr) << Index;
    EXPECT_EQ(Map->ObjectToIndex(Node), INDEX_NONE); // made at run time
    EXPECT_TRUE(Map->HasPackage(Second->LinkerRoot));
    EXPECT_FALSE(Map->HasPackage(TestPackage));
}

TEST_F(PackageMap, NamesTakeTheFirstPackagesIndex)
{
    ULinkerLoad* First = Saved("NetA", {"Shared", "OnlyA"});
    ULinkerLoad* Second = Saved("NetB", {"Shared", "OnlyB"});
    ASSERT_TRUE(First && Second);
    UPackageMap* Map = NewMap();
    Map->AddLinker(First);
    Map->AddLinker(Second);
    Map->Compute();
    EXPECT_EQ(Map->MaxNameIndex, First->NameMap.Num() + Second->NameMap.Num());

    auto IndexIn = [](ULinkerLoad* Linker, const char* Name) {
        for (int32_t i = 0; i < Linker->NameMap.Num(); i++)
        {
            if (Linker->NameMap(i) == FName(Name))
                return i;
        }
        return -1;
    };
    const FSentName Shared = Send(Map, FName("Shared"));
    EXPECT_TRUE(Shared.Real);
    EXPECT_EQ(Shared.Value, static_cast<uint32_t>(IndexIn(First, "Shared")));
    EXPECT_EQ(Shared.Read, FName("Shared"));
    const FSentName OnlyB = Send(Map, FName("OnlyB"));
    EXPECT_EQ(OnlyB.Value, static_cast<uint32_t>(Map->List(1).NameBase + IndexIn(Second, "OnlyB")));
    EXPECT_EQ(OnlyB.Read, FName("OnlyB"));

    const FSentName Unknown = Send(Map, FName("InNoPackage"));
    EXPECT_FALSE(Unknown.Real);
    EXPECT_EQ(Unknown.Value, static_cast<uint32_t>(Map->MaxNameIndex));
    EXPECT_EQ(Unknown.Read, FName(NAME_None));

    // A stream that ends inside the index reads as None.
    FBitReader Short(nullptr, 1);
    FName Read("Placeholder");
    Map->SerializeName(Short, Read);
    EXPECT_EQ(Read, FName(NAME_None));
}

// The names made after the packages loaded (a server makes some for every connection and
// channel) are in no package: they make the map's numbering no larger, and travel as unknown.
TEST_F(PackageMap, NamesOfNoPackageLeaveTheNumberingItsSize)
{
    ULinkerLoad* Linker = Saved("NetA", {"OnlyA"});
    ASSERT_TRUE(Linker);
    UPackageMap* Map = NewMap();
    Map->AddLinker(Linker);
    Map->Compute();
    const int32_t Numbered = Map->NameIndices.Num();
    for (int32_t i = 0; i < 2000; i++)
        FName(("MadeUpLater" + std::to_string(i)).c_str());
    Map->Compute();
    EXPECT_EQ(Map->NameIndices.Num(), Numbered);
    EXPECT_EQ(Send(Map, FName("OnlyA")).Read, FName("OnlyA"));
    const FSentName Later = Send(Map, FName("MadeUpLater1999"));
    EXPECT_FALSE(Later.Real);
    EXPECT_EQ(Later.Read, FName(NAME_None));
}

// A peer with an older file of a package shares what that generation had; a negative count
// from the wire names no generation and the local count holds.
TEST_F(PackageMap, RemoteGenerationLimitsTheNumbering)
{
    ULinkerLoad* Linker = Saved("NetA", Numbered("A", 12));
    ASSERT_TRUE(Linker);
    Linker->Summary.Generations.Empty();
    Linker->Summary.Generations.AddItem(FGenerationInfo{5, 3});
    Linker->Summary.Generations.AddItem(FGenerationInfo{8, 4});
    Linker->Summary.Generations.AddItem(FGenerationInfo{12, Linker->NameMap.Num()});
    UPackageMap* Map = NewMap();
    Map->AddLinker(Linker);

    struct FCase
    {
        int32_t Remote;
        int32_t Objects;
        int32_t Names;
        int32_t RemoteAfter;
    };
    const FCase Cases[] = {{2, 8, 4, 2}, {0, 12, Linker->NameMap.Num(), 3}, {4, 12, Linker->NameMap.Num(), 4},
                           {-5, 12, Linker->NameMap.Num(), 3}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Remote);
        Map->List(0).RemoteGeneration = Case.Remote;
        Map->Compute();
        EXPECT_EQ(Map->List(0).LocalGeneration, 3);
        EXPECT_EQ(Map->List(0).RemoteGeneration, Case.RemoteAfter);
        EXPECT_EQ(Map->GetMaxObjectIndex(), Case.Objects);
        EXPECT_EQ(Map->MaxNameIndex, Case.Names);
    }
    EXPECT_TRUE(Logged("Package NetA: remote generation -5 ignored, using the local 3"));

    Map->List(0).RemoteGeneration = 2;
    Map->Compute();
    EXPECT_TRUE(Map->IndexToObject(7, 1));
    EXPECT_EQ(Map->IndexToObject(8, 1), nullptr);
    UObject::BeginLoad();
    UObject* Later = Linker->CreateExport(9);
    UObject::EndLoad();
    ASSERT_TRUE(Later);
    EXPECT_EQ(Map->ObjectToIndex(Later), INDEX_NONE);
}

TEST_F(PackageMap, AddsTheLoadedPackagesALinkerImports)
{
    ASSERT_TRUE(Saved("NetA", {"A0"}) && Saved("NetB", {"B0"}) && Saved("NetD", {"D0"}));
    UObject* FromA = UObject::LoadPackage(nullptr, "NetA", LOAD_None);
    UObject* FromB = UObject::LoadPackage(nullptr, "NetB", LOAD_None);
    ASSERT_TRUE(FromA && FromB);
    ULinkerLoad* Importer = Saved("NetC", {"C0", "C1"},
                                  {KeepForTest(UObject::FindObject(Node, FromA, "A0")),
                                   KeepForTest(UObject::FindObject(Node, FromB, "B0"))});
    ASSERT_TRUE(Importer);

    UPackageMap* Map = NewMap();
    EXPECT_EQ(Map->AddLinker(Importer), 0);
    std::vector<std::string> Packages;
    for (int32_t i = 0; i < Map->List.Num(); i++)
        Packages.emplace_back(Map->List(i).Parent->GetName());
    // Not NetD, which is open but not imported, nor the test package, which is never shared.
    ASSERT_EQ(Packages.size(), 3u);
    std::sort(Packages.begin() + 1, Packages.end());
    EXPECT_EQ(Packages, (std::vector<std::string>{"NetC", "NetA", "NetB"}));

    Importer->Summary.PackageFlags |= PKG_NoNetwork;
    EXPECT_EQ(NewMap()->AddLinker(Importer), INDEX_NONE);

    // An import of an export resolves through the reader of its package.
    const int32_t A0 = ImportNamed(Importer, "A0");
    ASSERT_NE(A0, INDEX_NONE);
    EXPECT_EQ(Importer->IndexToObject(-A0 - 1), UObject::FindObject(Node, FromA, "A0"));
    EXPECT_EQ(Importer->IndexToObject(0), nullptr);
}

// The run's filter and the "Camera" class keep exports from being made; an export is made
// once; an export whose class import was never resolved is no object.
TEST_F(PackageMap, ExportsAreMadeOnceAndOnlyWhenTheRunWantsThem)
{
    UClass* Camera = ImportableClass("Camera", UObject::ClassConstructor, sizeof(UObject));
    Finish(Camera);
    Make(Node, "ServerOnly", SourceOf("NetE"))->SetFlags(RF_Public | RF_SkipClient | RF_SkipEdit);
    Make(Camera, "View", SourceOf("NetE"))->SetFlags(RF_Public);
    Make(Node, "Plain", SourceOf("NetE"))->SetFlags(RF_Public);
    ULinkerLoad* Linker = SaveAndOpen("NetE");
    ASSERT_TRUE(Linker);
    Linker->ContextFlags = RF_LoadForClient;

    UObject::BeginLoad();
    EXPECT_EQ(Linker->CreateExport(ExportNamed(Linker, "ServerOnly")), nullptr);
    EXPECT_EQ(Linker->CreateExport(ExportNamed(Linker, "View")), nullptr);
    const int32_t Before = GObjLoaded.Num();
    UObject* Plain = Linker->CreateExport(ExportNamed(Linker, "Plain"));
    ASSERT_TRUE(Plain);
    EXPECT_EQ(Linker->CreateExport(ExportNamed(Linker, "Plain")), Plain);
    EXPECT_EQ(GObjLoaded.Num(), Before + 1);
    UObject::EndLoad();

    // Read without resolving its imports, the class of every node is missing: a peer naming
    // such an export through the map gets no object.
    Make(Node, "Orphan", SourceOf("NetF"))->SetFlags(RF_Public);
    ULinkerLoad* Unverified = SaveAndOpen("NetF", LOAD_NoVerify);
    ASSERT_TRUE(Unverified);
    UPackageMap* Map = NewMap();
    Map->AddLinker(Unverified);
    Map->Compute();
    EXPECT_EQ(Map->IndexToObject(ExportNamed(Unverified, "Orphan"), 1), nullptr);
    EXPECT_TRUE(Logged("MapNode NetF.Orphan not created: its class is not loaded"));
    EXPECT_EQ(GObjBeginLoadCount, 0);

    // A class import resolved to something other than a class is a damaged package: the load
    // error stays a line of the network log, and the load bracket closes.
    Make(Node, "Forged", SourceOf("NetG"))->SetFlags(RF_Public);
    ULinkerLoad* Damaged = SaveAndOpen("NetG");
    ASSERT_TRUE(Damaged);
    Damaged->ImportMap(ImportNamed(Damaged, "MapNode")).XObject = TestPackage;
    UPackageMap* Other = NewMap();
    Other->AddLinker(Damaged);
    Other->Compute();
    const int32_t Forged = ExportNamed(Damaged, "Forged");
    EXPECT_EQ(Other->IndexToObject(Forged, 1), nullptr);
    EXPECT_TRUE(Logged("Export " + std::to_string(Forged) + " of " + *Damaged->Filename + " not created: "));
    EXPECT_EQ(GObjBeginLoadCount, 0);
}

TEST_F(PackageMap, CopiesShareNoClassCaches)
{
    ULinkerLoad* Linker = Saved("NetA", Numbered("A", 3));
    ASSERT_TRUE(Linker);
    UPackageMap* Master = NewMap();
    Master->AddLinker(Linker);
    Master->Compute();
    UObject* Object = KeepForTest(Master->IndexToObject(1, 1));
    ASSERT_TRUE(Object);
    // A class cache of the master map; a class numbered by the map is one of its exports.
    auto* Class = static_cast<UClass*>(Object->GetClass());
    ASSERT_EQ(Master->GetClassCache(Class), nullptr); // MapNode was made at run time

    UPackageMap* Copy = NewMap();
    Copy->Copy(Master);
    EXPECT_EQ(Copy->List.Num(), 1);
    EXPECT_EQ(Copy->ObjectToIndex(Object), 1);
    EXPECT_EQ(Copy->IndexToObject(1, 0), Object);
    EXPECT_EQ(Copy->MaxNameIndex, Master->MaxNameIndex);
    Copy->Copy(Copy);
    EXPECT_EQ(Copy->List.Num(), 1);

    UPackageMap* Again = NewMap();
    Again->CopyLinkers(Master);
    EXPECT_EQ(Again->ObjectToIndex(Object), 1);
}

// What a map keeps through its object serialisation: the packages and linkers, not the
// numbering, and the classes of its caches but not the records.
TEST_F(PackageMap, SerialisesItsPackagesAndTheClassesOfItsCaches)
{
    ULinkerLoad* First = Saved("NetA", {"A0"});
    ULinkerLoad* Second = Saved("NetB", {"B0"});
    ASSERT_TRUE(First && Second);
    UPackageMap* Map = NewMap();
    Map->AddLinker(First);
    Map->AddLinker(Second);
    Map->Compute();
    Map->ClassCacheMap.Add(Node, new FClassCache);

    FObjectArchive Ar;
    Map->Serialize(Ar);
    Ar.StartLoading();
    UPackageMap* Back = NewMap();
    Back->Serialize(Ar);
    EXPECT_FALSE(Ar.IsError());
    EXPECT_EQ(Ar.Tell(), Ar.TotalSize());
    ASSERT_EQ(Back->List.Num(), 2);
    EXPECT_EQ(Back->List(1).Parent, Second->LinkerRoot);
    EXPECT_EQ(Back->List(1).Linker, Second);
    EXPECT_EQ(Back->List(1).ObjectCount, INDEX_NONE);
    EXPECT_EQ(Back->List(1).Url.Num(), 0);
    ASSERT_TRUE(Back->LinkerMap.Find(Second));
    EXPECT_EQ(*Back->LinkerMap.Find(Second), 1);
    EXPECT_EQ(Back->ClassCacheMap.Num(), 0);
}

// A map that numbers the objects it is given: class caches built from in-memory classes.
class UNumberingMap : public UPackageMap
{
public:
    int32_t ObjectToIndex(UObject* Object) override
    {
        for (size_t i = 0; i < Numbered.size(); i++)
        {
            if (Numbered[i] == Object)
                return static_cast<int32_t>(i);
        }
        return INDEX_NONE;
    }

    static std::vector<UObject*> Numbered;
};

std::vector<UObject*> UNumberingMap::Numbered;

class PackageMapClassCache : public FPropertyTest
{
protected:
    void SetUp() override
    {
        FPropertyTest::SetUp();
        Builder.emplace(TestPackage);
        NumberingMapClass = MakeClass("NumberingMap", InternalConstructor<UNumberingMap>, sizeof(UNumberingMap),
                                      UPackageMap::StaticClass());
    }

    void TearDown() override
    {
        UNumberingMap::Numbered.clear();
        FPropertyTest::TearDown();
    }

    // Replicated under the condition at Offset of its class's script.
    template<class T> T* Replicated(UClass* Class, const char* Name, uint16_t Offset)
    {
        T* Property = Builder->Property<T>(Class, Name, CPF_Net);
        Property->RepOffset = Offset;
        return Property;
    }

    // Two conditions: "true" at 0 and "false" at 1.
    static void InstallConditions(UClass* Class)
    {
        FScriptAssembler Conditions;
        Conditions.True().False();
        Conditions.InstallInto(Class);
    }

    UPackageMap* NewMap(UClass* Class = nullptr)
    {
        return KeepForTest(static_cast<UPackageMap*>(UObject::ConstructObject(
            Class ? Class : NumberingMapClass, UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError)));
    }

    std::optional<FScriptBuilder> Builder;
    UClass* NumberingMapClass = nullptr;
};

TEST_F(PackageMapClassCache, SubclassFieldsFollowTheSupersAndShareItsConditions)
{
    UClass* Base = Builder->Class("RepBase");
    UIntProperty* Health = Replicated<UIntProperty>(Base, "Health", 0);
    UIntProperty* Armor = Replicated<UIntProperty>(Base, "Armor", 1);
    UFunction* Fire = Builder->Function(Base, "ServerFire", FUNC_Net);
    Builder->Finish(Fire, FScriptAssembler().Return().Nothing());
    UIntProperty* Hidden = Replicated<UIntProperty>(Base, "Unnumbered", 0);
    InstallConditions(Base);
    Builder->LinkClass(Base);

    UClass* Sub = Builder->Class("RepSub", Base);
    UFloatProperty* Speed = Replicated<UFloatProperty>(Sub, "Speed", 1); // shares Armor's "false"
    UByteProperty* Mode = Replicated<UByteProperty>(Sub, "Mode", 0);     // shares Health's "true"
    InstallConditions(Sub);
    Builder->LinkClass(Sub);
    // Own fields iterate first: a shared condition's owner is the super's property.
    ASSERT_EQ(Speed->RepOwner, Armor);
    ASSERT_EQ(Mode->RepOwner, Hidden);

    UNumberingMap::Numbered = {Base, Sub, Health, Armor, Fire, Speed, Mode};
    UPackageMap* Map = NewMap();
    FClassCache* SubCache = Map->GetClassCache(Sub);
    ASSERT_TRUE(SubCache);
    FClassCache* BaseCache = Map->GetClassCache(Base);
    ASSERT_EQ(SubCache->SuperCache, BaseCache);
    EXPECT_EQ(BaseCache->Entries.Num(), 3); // Unnumbered has no network index
    EXPECT_EQ(SubCache->FirstFieldIndex, 3);
    EXPECT_EQ(SubCache->GetMaxIndex(), 5);

    std::vector<int32_t> Indices;
    for (UField* Field : {static_cast<UField*>(Health), static_cast<UField*>(Armor), static_cast<UField*>(Fire),
                          static_cast<UField*>(Speed), static_cast<UField*>(Mode)})
    {
        const FFieldCache* Entry = SubCache->FindField(Field);
        ASSERT_TRUE(Entry) << Field->GetName();
        Indices.push_back(Entry->NetIndex);
    }
    EXPECT_EQ(Indices, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(SubCache->FindField(Fire)->ConditionSlot, INDEX_NONE);
    EXPECT_EQ(SubCache->FindField(Speed)->ConditionSlot, SubCache->FindField(Armor)->ConditionSlot);
    // Mode's owner has no network index: a slot of its own.
    EXPECT_EQ(SubCache->FindField(Mode)->ConditionSlot, 2);
    EXPECT_EQ(SubCache->ConditionCount, 3);
    EXPECT_EQ(SubCache->ComparedProperties.Num(), 4);
    EXPECT_EQ(Map->GetClassCache(UObject::StaticClass()), nullptr);
}

TEST_F(PackageMapClassCache, ReplicationListClassesCompareNothingGenerically)
{
    UClass* Listed = Builder->Class("RepListed");
    Listed->ClassFlags |= CLASS_ReplicationList;
    UIntProperty* Value = Replicated<UIntProperty>(Listed, "Value", 0);
    InstallConditions(Listed);
    Builder->LinkClass(Listed);
    UClass* Sub = Builder->Class("RepListedSub", Listed);
    UIntProperty* Extra = Replicated<UIntProperty>(Sub, "Extra", 1);
    InstallConditions(Sub);
    Builder->LinkClass(Sub);

    UNumberingMap::Numbered = {Listed, Sub, Value, Extra};
    UPackageMap* Map = NewMap();
    FClassCache* Cache = Map->GetClassCache(Sub);
    ASSERT_TRUE(Cache);
    ASSERT_EQ(Cache->ComparedProperties.Num(), 1);
    EXPECT_EQ(Cache->ComparedProperties(0)->Field, Extra);

    // A copy builds its own caches: destroying both frees each record once.
    UPackageMap* Copy = NewMap();
    Copy->Copy(Map);
    EXPECT_EQ(Copy->ClassCacheMap.Num(), 0);
    FClassCache* Own = Copy->GetClassCache(Sub);
    ASSERT_TRUE(Own);
    EXPECT_NE(Own, Cache);
}

TEST_F(PackageMapClassCache, BaseObjectOperationsAreFatal)
{
    UPackageMap* Map = NewMap(UPackageMap::StaticClass());
    UObject* Object = nullptr;
    FBitWriter Writer(8);
    EXPECT_EQ(FatalErrorOf([&] { Map->CanSerializeObject(nullptr); }), "Unexpected UPackageMap::CanSerializeObject");
    EXPECT_EQ(FatalErrorOf([&] { Map->SerializeObject(Writer, UObject::StaticClass(), Object); }),
              "Unexpected UPackageMap::SerializeObject");
}
} // namespace
