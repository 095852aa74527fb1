// The parameter records of the script events through which the document viewer and the HUD's
// load-game screen receive their data: the layout commands of a document's lines and the
// entries of the saved-game list. The game's script classes declare each event with these
// parameters in this order; what they draw is theirs.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"

// "LoadText", "SetTitle", "SetColor" (the text after the command) and "FoundDocument" (the
// section found).
struct FDocumentTextParms
{
#define VO_PROPERTIES_FDocumentTextParms(V, B, BOOLS) V(Str, _, Text, 1, CPF_Parm, N)
    VO_PROPERTIES_FDocumentTextParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDocumentTextParms)

// "SetFontSize".
struct FDocumentSizeParms
{
#define VO_PROPERTIES_FDocumentSizeParms(V, B, BOOLS) V(Int, _, Size, 1, CPF_Parm, N)
    VO_PROPERTIES_FDocumentSizeParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDocumentSizeParms)

// "DefineImage": the image's name, its justification (1 left, 2 right, 3 centred) and style
// (2 when the line names one, else 1).
struct FDocumentImageParms
{
#define VO_PROPERTIES_FDocumentImageParms(V, B, BOOLS)                                                         \
    V(Str, _, ImageName, 1, CPF_Parm, N) V(Byte, _, Justify, 1, CPF_Parm, N) V(Byte, _, Style, 1, CPF_Parm, N)
    VO_PROPERTIES_FDocumentImageParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDocumentImageParms)

// "DrawLoadGameFile": an entry's id (its 1-based place, newest first), display name and play time.
struct FSaveListEntryParms
{
#define VO_PROPERTIES_FSaveListEntryParms(V, B, BOOLS)                                                         \
    V(Int, _, FileID, 1, CPF_Parm, N) V(Str, _, DisplayName, 1, CPF_Parm, N) V(Str, _, PlayTime, 1, CPF_Parm, N)
    VO_PROPERTIES_FSaveListEntryParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FSaveListEntryParms)

// "HudLoadFile": the save's file name, without folder.
struct FSaveListFileParms
{
#define VO_PROPERTIES_FSaveListFileParms(V, B, BOOLS) V(Str, _, SaveFile, 1, CPF_Parm, N)
    VO_PROPERTIES_FSaveListFileParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FSaveListFileParms)

// The document actor's events: E(Arg, Event, Parms).
#define VO_DOCUMENT_EVENTS(E, Arg)                                                                             \
    E(Arg, LoadText, FDocumentTextParms)                                                                       \
    E(Arg, SetTitle, FDocumentTextParms)                                                                       \
    E(Arg, SetColor, FDocumentTextParms)                                                                       \
    E(Arg, SetFontSize, FDocumentSizeParms)                                                                    \
    E(Arg, DefineImage, FDocumentImageParms)                                                                   \
    E(Arg, FoundDocument, FDocumentTextParms)

// The HUD's saved-game list events: E(Arg, Event, Parms).
#define VO_SAVE_LIST_EVENTS(E, Arg)                                                                            \
    E(Arg, DrawLoadGameFile, FSaveListEntryParms)                                                              \
    E(Arg, HudLoadFile, FSaveListFileParms)
