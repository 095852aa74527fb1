// SEAM: operations of structures that belong to services not built yet.
//
// Tagged serialisation will move property values; the bytecode reader will transfer
// script code. Until each lands: tagged serialisation moves nothing, and transferring
// script is a fatal error that names the missing reader. When a service lands, its
// definitions replace these.
#include "CoreGlobals.h"
#include "VoClass.h"

void UStruct::SerializeTaggedValues(FArchive&, uint8_t*, UClass*)
{
}

uint8_t UStruct::SerializeScriptToken(int32_t& iCode, FArchive&)
{
    GError->Logf("%s: script code needs the bytecode reader, which this build does not have", GetQualifiedName());
    iCode = Script.Num();
    return 0;
}
