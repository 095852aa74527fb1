// The document viewer's natives: a document's lines become script events on the viewer, the
// viewer's own texts are localised from a file that script names, and the document list asks
// whether "Document.int" holds a document.
#include "CoreGlobals.h"
#include "VoDocument.h"
#include "VoDocumentEvents.h"
#include "VoEngineEvents.h"
#include "VoEngineNatives.h"
#include "VoGameplayClasses.h"
#include "VoLocalizedText.h"
#include "Actor/Natives/VoNativeTrace.h"

namespace
{
// Hands each command to the viewer's script as its event.
class FDocumentEvents : public FDocumentReader
{
public:
    explicit FDocumentEvents(AZETH_Document* InViewer) : Viewer(InViewer) {}

    void LoadText(const char* Text) override { SendText(ENGINE_LoadText, Text); }
    void SetTitle(const char* Text) override { SendText(ENGINE_SetTitle, Text); }
    void SetColor(const char* Text) override { SendText(ENGINE_SetColor, Text); }
    void SetFontSize(int32_t Size) override
    {
        FDocumentSizeParms Parms{};
        Parms.Size = Size;
        Send(ENGINE_SetFontSize, Parms);
    }
    void DefineImage(const char* ImageName, uint8_t Justify, uint8_t Style) override
    {
        FDocumentImageParms Parms{};
        Parms.ImageName = ImageName;
        Parms.Justify = Justify;
        Parms.Style = Style;
        Send(ENGINE_DefineImage, Parms);
    }
    void SendText(FName Event, const char* Text)
    {
        FDocumentTextParms Parms{};
        Parms.Text = Text;
        Send(Event, Parms);
    }

private:
    AZETH_Document* Viewer;

    // The game's script declares every event: a missing one is the object system's fatal lookup failure.
    template<class TParms> void Send(FName Event, TParms& Parms)
    {
        Viewer->CallEvent(Viewer->FindFunctionOrFail(Event), &Parms);
    }
};
}

VO_ENGINE_NATIVE(AZETH_Document, LoadDocument)
{
    auto* Viewer = static_cast<AZETH_Document*>(Context);
    const FNativeTrace Trace(Viewer);
    P_GET_STR(Section);
    P_GET_STR(File);
    P_FINISH;
    FDocumentEvents Events(Viewer);
    ReadDocument(*Section, *File, Events);
    Trace.Finish("execLoadDocument", "0");
}

VO_ENGINE_NATIVE(AZETH_Document, LocalizeDocument)
{
    auto* Viewer = static_cast<AZETH_Document*>(Context);
    const FNativeTrace Trace(Viewer);
    P_GET_STR(Section);
    P_GET_STR(File);
    P_FINISH;
    if (Section.Len() && File.Len())
    {
        const FString Package = DocumentPackage(*File);
        if (Package.Len())
            LocalizeProperties(Viewer, Viewer->GetClass(), *Section, *Package);
    }
    Trace.Finish("execLocalizeDocument", "0");
}

VO_ENGINE_NATIVE(AZETH_Document, FindDocument)
{
    auto* Viewer = static_cast<AZETH_Document*>(Context);
    const FNativeTrace Trace(Viewer);
    P_GET_STR(Section);
    P_FINISH;
    if (HasDocument(*Section))
        FDocumentEvents(Viewer).SendText(ENGINE_FoundDocument, *Section);
    Trace.Finish("execFindDocument", "0");
}
