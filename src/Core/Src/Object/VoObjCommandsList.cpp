// OBJ LIST: the memory of the listed objects, per object (when filtered) and per class.
#include <algorithm>
#include <vector>

#include "VoClass.h"
#include "VoGarbage.h"
#include "VoObjCommandsPrivate.h"
#include "VoPackage.h"
#include "VoParse.h"

namespace
{
// Lists objects with their memory, largest first, in one pass over all objects. ListObjects fills
// the filter from the command text, measures each object that passes, and adds the figures to its
// class's record and to the grand totals. Separate object records are kept only when a filter was
// given. The tables are sorted and printed after the pass.
struct FListFilter
{
    UObject* Class = nullptr;
    UObject* Package = nullptr;
    UObject* Inside = nullptr;

    bool Any() const { return Class || Package || Inside; }

    // The criteria are alternatives: with CLASS= and PACKAGE= both given, an object needs to meet
    // just one.
    bool Lists(UObject* Object) const
    {
        if (!Any())
            return true;
        if (Class && Object->IsA(static_cast<UClass*>(Class)))
            return true;
        if (Package && Object->GetOuter() == Package)
            return true;
        // Climbs the whole outer chain, so an object in a group inside package P matches INSIDE=P
        // but not PACKAGE=P. The package itself is not matched, as the climb starts at the
        // object's outer.
        for (UObject* Outer = Object->GetOuter(); Inside && Outer; Outer = Outer->GetOuter())
        {
            if (Outer == Inside)
                return true;
        }
        return false;
    }
};

struct FObjectMemory
{
    UObject* Object;
    uint64_t Num;
    uint64_t Max;
};

struct FClassMemory
{
    UClass* Class;
    int32_t Count;
    uint64_t Num;
    uint64_t Max;
};

// Every line goes to the command's device and to the log.
class FListOutput
{
public:
    explicit FListOutput(FOutputDevice& InAr) : Ar(InAr) {}

    void Line(const FString& Text)
    {
        Ar.Log(*Text);
        GLog->Log(*Text);
    }

private:
    FOutputDevice& Ar;
};

// Ties keep the order in which the pass met them.
template<class T> void SortLargestFirst(std::vector<T>& Records)
{
    std::stable_sort(Records.begin(), Records.end(), [](const T& A, const T& B) { return A.Max > B.Max; });
}

// The %i format reads an int, so a 64-bit value must be narrowed before it is passed.
int32_t AsInt(uint64_t Value)
{
    return static_cast<int32_t>(Value);
}
}

void ListObjects(const char* Str, FOutputDevice& Ar)
{
    FListFilter Filter;
    // The results are ignored because a criterion that was not given stays null and takes no part
    // in the filter.
    ParseObject(Str, "CLASS=", UClass::StaticClass(), Filter.Class, OUTER_ANY);
    ParseObject(Str, "PACKAGE=", UPackage::StaticClass(), Filter.Package, nullptr);
    ParseObject(Str, "INSIDE=", UPackage::StaticClass(), Filter.Inside, nullptr);
    FListOutput Out(Ar);
    Out.Line("Objects:");
    Out.Line("");
    std::vector<FObjectMemory> Objects;
    std::vector<FClassMemory> Classes;
    int32_t Total = 0;
    uint64_t TotalNum = 0;
    uint64_t TotalMax = 0;
    for (FObjectIterator It; It; ++It)
    {
        if (!Filter.Lists(*It))
            continue;
        FArchiveCountMem Count(*It);
        auto Record = std::find_if(Classes.begin(), Classes.end(),
                                   [&](const FClassMemory& C) { return C.Class == It->GetClass(); });
        // The first object of a class adds its record. The iterator is taken from insert because
        // growth may invalidate the old one.
        if (Record == Classes.end())
            Record = Classes.insert(Classes.end(), {It->GetClass(), 0, 0, 0});
        Record->Count++;
        Record->Num += Count.Num;
        Record->Max += Count.Max;
        if (Filter.Any())
            Objects.push_back({*It, Count.Num, Count.Max});
        Total++;
        TotalNum += Count.Num;
        TotalMax += Count.Max;
    }
    if (!Objects.empty())
    {
        SortLargestFirst(Objects);
        // The blank flag means nothing to %s: "% 10s" prints as "%10s".
        Out.Line(FString::Printf("%60s %10s %10s", "Object", "NumBytes", "MaxBytes"));
        for (const FObjectMemory& Object : Objects)
            Out.Line(FString::Printf("%60s % 10i % 10i", Object.Object->GetQualifiedName(), AsInt(Object.Num),
                                     AsInt(Object.Max)));
        Out.Line("");
    }
    if (!Classes.empty())
    {
        SortLargestFirst(Classes);
        Out.Line(FString::Printf(" %30s %6s %10s  %10s ", "Class", "Count", "NumBytes", "MaxBytes"));
        for (const FClassMemory& Class : Classes)
            Out.Line(FString::Printf(" %30s % 6i % 10iK % 10iK", Class.Class->GetName(), Class.Count,
                                     AsInt(Class.Num / 1024), AsInt(Class.Max / 1024)));
        Out.Line("");
    }
    // Printed even when nothing matched. 1572864 bytes show as 1.500M.
    Out.Line(FString::Printf("%i Objects (%.3fM / %.3fM)", Total, TotalNum / 1048576.0, TotalMax / 1048576.0));
}
