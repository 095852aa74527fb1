// SEAM: operations of structures that belong to services not built yet.
//
// Linking will lay structures out and build their chains and function hashes; tagged and
// untagged serialisation will move property values; the bytecode reader will transfer
// script code. Until each lands: linking keeps what the structure holds, the value
// serialisations move nothing (no class has serialisable properties yet), and transferring
// script is a fatal error that names the missing reader. When a service lands, its
// definitions replace these.
#include "CoreGlobals.h"
#include "VoClass.h"

void UStruct::Link(FArchive&, UBOOL)
{
}

void UStruct::SerializeValuesUntagged(FArchive&, uint8_t*)
{
}

void UStruct::SerializeTaggedValues(FArchive&, uint8_t*, UClass*)
{
}

uint8_t UStruct::SerializeScriptToken(int32_t& iCode, FArchive&)
{
    GError->Logf("%s: script code needs the bytecode reader, which this build does not have", GetQualifiedName());
    iCode = Script.Num();
    return 0;
}
