/*
 * Declares the exporters' Formats array to the script system at its compiled offset, which the
 * build checks to be 80.
 */
#include "VoExporter.h"

#include "VoFactory.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
VO_ASSERT_OFFSET(UExporter, Formats, 80);
constexpr int32_t EXPORTER_FORMATS_OFFSET = static_cast<int32_t>(__builtin_offsetof(UExporter, Formats));
#pragma GCC diagnostic pop

void UExporter::StaticConstructor(UObject* DefaultObject)
{
    DeclareFormatsProperty(DefaultObject->GetClass(), EXPORTER_FORMATS_OFFSET);
}
