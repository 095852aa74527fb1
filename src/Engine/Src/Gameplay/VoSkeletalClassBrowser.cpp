// Y3DGetNextClassProps: a browser over every actor class whose default mesh is skeletal, in
// name order and round and round, for the tools that show each such class in turn.
//
// The first call loads every "*.tpk" package of the working folder (through the file manager
// and the package loader) and lists, once for the whole run, the actor classes of those
// packages with a skeletal default mesh; packages loaded later are not seen. The listed classes
// are rooted: the list hands out their default objects for as long as the program runs.
#include <cstring>
#include <vector>

#include "VoEngineNatives.h"

#include "VoActor.h"
#include "VoFile.h"
#include "VoLinker.h"
#include "VoMesh.h"
#include "VoPawnClasses.h"
#include "Y3DString.h"

namespace
{
struct FBrowsedClass
{
    UObject* Defaults;
    FName Name; // "Package.Class"
    UClass* Class;
};

struct FClassBrowser
{
    std::vector<FBrowsedClass> Classes;
    int32_t Cursor = 0;
    bool bBuilt = false;
};

FClassBrowser GClassBrowser;

// The names, up to their first ".", of the "*.tpk" packages of the working folder, each loaded.
std::vector<Y3DSTRING> LoadBrowsedPackages()
{
    std::vector<Y3DSTRING> Names;
    const TArray<FString> Files = GFileManager->FindFiles("*.tpk", 1, 0);
    for (int32_t i = 0; i < Files.Num(); i++)
    {
        UObject::LoadPackage(nullptr, *Files(i), LOAD_NoWarnDevice);
        Names.push_back(Y3DSTRING(*Files(i)).StripExtension());
    }
    return Names;
}

// Package names match with case.
bool IsBrowsedPackage(const std::vector<Y3DSTRING>& Packages, const Y3DSTRING& Package)
{
    for (const Y3DSTRING& Each : Packages)
    {
        if (std::strcmp(Each.Text ? Each.Text : "", Package.Text ? Package.Text : "") == 0)
            return true;
    }
    return false;
}

// "Package.Class" of a class, its qualified name without the word "Class ".
Y3DSTRING DottedClassName(const UClass* Class)
{
    constexpr int32_t CLASS_WORD = 6;
    return Y3DSTRING(Class->GetQualifiedName() + CLASS_WORD);
}

// The defaults are a value block laid out as the class, not a constructed actor: the mesh is
// read through its property.
bool HasSkeletalDefaultMesh(UClass* Class)
{
    static const UProperty* const MeshProperty = AActor::StaticClass()->FindPropertyByName("Mesh");
    const auto* Defaults = reinterpret_cast<const uint8_t*>(CheckedDefaultObject(Class));
    UMesh* Mesh = nullptr;
    std::memcpy(&Mesh, Defaults + MeshProperty->Offset, sizeof(Mesh));
    return Mesh && Mesh->SkeletalMesh;
}

// Exchange sort by the library's name order, as the list has always been ordered.
void SortByName(std::vector<FBrowsedClass>& Classes, std::vector<Y3DSTRING>& Names)
{
    for (size_t i = 0; i + 1 < Classes.size(); i++)
    {
        for (size_t j = i + 1; j < Classes.size(); j++)
        {
            if (Names[i].Compare(Names[j]) > 0)
            {
                std::swap(Classes[i], Classes[j]);
                std::swap(Names[i], Names[j]);
            }
        }
    }
}

void BuildBrowser(FClassBrowser& Browser)
{
    Browser.bBuilt = true;
    const std::vector<Y3DSTRING> Packages = LoadBrowsedPackages();
    std::vector<Y3DSTRING> Names;
    for (TObjectIterator<UClass> It; It; ++It)
    {
        UClass* Class = *It;
        if (!Class->IsChildOf(AActor::StaticClass()))
            continue;
        // The package first: only the browsed packages' classes have their defaults read (a
        // compiled-in class whose script package is not loaded has none).
        const Y3DSTRING Name = DottedClassName(Class);
        if (!IsBrowsedPackage(Packages, Name.StripExtension()) || !HasSkeletalDefaultMesh(Class))
            continue;
        UObject::AddRootObject(Class);
        Browser.Classes.push_back({CheckedDefaultObject(Class), FName(Name.Text), Class});
        Names.push_back(Name);
    }
    SortByName(Browser.Classes, Names);
    Browser.Cursor = 0;
}

// The next entry after the cursor, skipping classes other than pawns when asked; after one
// full round without a pawn there is none.
const FBrowsedClass* Advance(FClassBrowser& Browser, bool bPawnsOnly)
{
    const int32_t Count = static_cast<int32_t>(Browser.Classes.size());
    for (int32_t Step = 0; Step < Count; Step++)
    {
        Browser.Cursor = (Browser.Cursor + 1) % Count;
        const FBrowsedClass& Entry = Browser.Classes[Browser.Cursor];
        if (!bPawnsOnly || Entry.Class->IsChildOf(APawn::StaticClass()))
            return &Entry;
    }
    return nullptr;
}
}

VO_ENGINE_NATIVE(AActor, Y3DGetNextClassProps)
{
    P_GET_OBJECT_REF(UObject, ClassDefaults);
    P_GET_NAME_REF(ClassName);
    P_GET_UBOOL(bPawnsOnly);
    P_FINISH;
    FClassBrowser& Browser = GClassBrowser;
    const FBrowsedClass* Entry = nullptr;
    if (!Browser.bBuilt)
    {
        BuildBrowser(Browser);
        Entry = Browser.Classes.empty() ? nullptr : &Browser.Classes[0];
    }
    else if (!Browser.Classes.empty())
        Entry = Advance(Browser, bPawnsOnly);
    *ClassDefaults = Entry ? Entry->Defaults : nullptr;
    *ClassName = Entry ? Entry->Name : FName(NAME_None);
}
