// Functions.
#include "CoreGlobals.h"
#include "VoClass.h"
#include "VoProp.h"
#include "VoScript.h"

namespace
{
// The parameter figures follow from the parameters themselves, whatever a file stored:
// the leading properties of Children that carry CPF_Parm, the return value among them.
void RecountParms(UFunction& Function)
{
    Function.NumParms = 0;
    Function.ParmsSize = 0;
    Function.ReturnValueOffset = NO_OFFSET16;
    for (UField* Field = Function.Children; Field; Field = Field->Next)
    {
        const UProperty* Parm = Cast<UProperty>(Field);
        if (!Parm || !(Parm->PropertyFlags & CPF_Parm))
            break;
        Function.NumParms++;
        Function.ParmsSize = static_cast<uint16_t>(Parm->Offset + Parm->ArrayDim * Parm->ElementSize);
        if (Parm->PropertyFlags & CPF_ReturnParm)
            Function.ReturnValueOffset = static_cast<uint16_t>(Parm->Offset);
    }
}

// Every call reserves the block of parameters and locals on the machine stack, so a damaged
// package must not declare one that would overflow it. The structure's loading has laid the
// block out already; a negative size comes from arithmetic that overflowed on the way.
void CheckLocalsSize(const UFunction& Function)
{
    if (Function.PropertiesSize < 0 || Function.PropertiesSize > SCRIPT_MAX_LOCALS_SIZE)
        GError->Logf("%s: parameters and locals take %i bytes, more than the %i allowed",
                     Function.GetQualifiedName(), Function.PropertiesSize, SCRIPT_MAX_LOCALS_SIZE);
}
}

// Package version 63 and older store the parameter figures too; they are recounted anyway.
void UFunction::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    const bool StoresParmFigures = Ar.PackageVersion <= 63;
    if (StoresParmFigures)
        Ar << ParmsSize;
    Ar << iNative;
    if (StoresParmFigures)
        Ar << NumParms;
    Ar << OperPrecedence;
    if (StoresParmFigures)
        Ar << ReturnValueOffset;
    Ar << FunctionFlags;
    if (FunctionFlags & FUNC_Net)
        Ar << RepOffset;
    if (Ar.IsLoading())
    {
        RecountParms(*this);
        CheckLocalsSize(*this);
    }
}

UBOOL UFunction::PacksBools()
{
    return 0;
}

UStruct* UFunction::GetSuperStruct()
{
    return nullptr;
}
