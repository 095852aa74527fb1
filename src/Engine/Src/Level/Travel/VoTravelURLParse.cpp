// Parsing a URL text relative to a base record.
//
// The text is cut into a work buffer of 1024 characters and taken apart in place: first the
// pieces behind the body ('?' options and '#' portals), then the body from the left:
// a drive path, or protocol, "//", host and port, then map and portal. Whatever makes the
// text invalid stops the parse; the record then holds the defaults with Valid 0.
#include "VoTravelURL.h"

#include "VoOutputDevice.h"
#include "VoText.h"

namespace
{
constexpr int32_t URL_BUFFER_SIZE = 1024;

// Options of a base that are travel commands, never carried into the next URL.
constexpr const char* TravelCommands[] = {"PUSH", "POP", "PEER", "LOAD"};

// Options of the player that a fresh local URL takes from its base when it gives none.
constexpr const char* PlayerOptions[] = {"Name=", "Team=", "Class=", "Skin=", "Face=", "Voice=", "OverrideClass="};

bool IsTravelCommand(const FString& Option)
{
    for (const char* Command : TravelCommands)
    {
        if (!appStricmp(*Option, Command))
            return true;
    }
    return false;
}

bool IsPlayerOption(const FString& Option)
{
    for (const char* Prefix : PlayerOptions)
    {
        if (!appStrnicmp(*Option, Prefix, appStrlen(Prefix)))
            return true;
    }
    return false;
}

bool HasBlank(const char* Text)
{
    return appStrchr(Text, ' ') != nullptr;
}

// The next '?' or '#' of Text, or null.
char* FindPieceStart(char* Text)
{
    for (; *Text; Text++)
    {
        if (*Text == '?' || *Text == '#')
            return Text;
    }
    return nullptr;
}

// Whether Text begins with the file extension Ext as a whole word: what follows the
// extension is no letter or digit (the end of the text counts as neither).
bool BeginsWithExtension(const char* Text, const FString& Ext)
{
    return !appStrnicmp(Text, *Ext, Ext.Len()) && !appIsLetterOrDigit(Text[Ext.Len()]);
}

class FURLParser
{
public:
    FURLParser(FTravelURL& InURL, const char* Text) : URL(InURL)
    {
        appStrncpy(Buffer, Text, URL_BUFFER_SIZE);
        Body = Buffer;
        while (*Body == ' ')
            Body++;
    }

    // Steps in order; false as soon as the text proves invalid.
    bool Parse(const FTravelURL* Base, ETravelType Type)
    {
        if (!SplitPieces())
            return false;
        if (!ParseDrivePath() && !ParseProtocolAndHost())
            return false;
        if (Type == TRAVEL_Fresh && Base && URL.IsDefaultProtocol())
            AddPlayerDefaults(*Base);
        return ParseMapAndPortal() && IsComplete();
    }

private:
    // The body ends at the first '?' or '#'; each piece behind it runs to the next one.
    bool SplitPieces()
    {
        char* Piece = FindPieceStart(Body);
        while (Piece)
        {
            const char Opener = *Piece;
            *Piece++ = 0;
            char* Next = FindPieceStart(Piece);
            const FString Text = Next ? FString(static_cast<int32_t>(Next - Piece), Piece) : FString(Piece);
            if (HasBlank(*Text))
                return false;
            if (Opener == '?')
                URL.AddOption(*Text);
            else
                URL.Portal = Text;
            Piece = Next;
        }
        return true;
    }

    // "C:\Maps\Town.ext": a file of this machine, whole.
    bool ParseDrivePath()
    {
        if (appStrlen(Body) < 3 || Body[1] != ':')
            return false;
        URL.Protocol = FTravelURL::DefaultProtocol;
        URL.Host = "";
        URL.Map = Body;
        URL.Portal = FTravelURL::DefaultPortal;
        HostGiven = MapGiven = true;
        Body += appStrlen(Body);
        return true;
    }

    bool ParseProtocolAndHost()
    {
        ParseProtocol();
        if (Body[0] == '/' && Body[1] == '/')
        {
            Body += 2;
            URL.Host = "";
            HostGiven = true;
        }
        else if (Body[0] == '/')
            return false;
        ParseHost();
        return true;
    }

    // "proto:" needs two characters at least and no dot before the colon, which would make
    // it a host with a port.
    void ParseProtocol()
    {
        char* Colon = appStrchr(Body, ':');
        if (!Colon || Colon - Body < 2)
            return;
        for (const char* C = Body; C < Colon; C++)
        {
            if (*C == '.')
                return;
        }
        *Colon = 0;
        URL.Protocol = Body;
        Body = Colon + 1;
    }

    // A dot after the first character starts a host name unless a map or saved-game
    // extension follows it.
    void ParseHost()
    {
        const char* Dot = appStrchr(Body, '.');
        if (!Dot || Dot == Body || BeginsWithExtension(Dot + 1, FTravelURL::DefaultMapExt)
            || BeginsWithExtension(Dot + 1, FTravelURL::DefaultSaveExt))
            return;
        char* Rest = Body + appStrlen(Body);
        if (char* Slash = appStrchr(Body, '/'))
        {
            *Slash = 0;
            Rest = Slash + 1;
        }
        if (char* PortColon = appStrchr(Body, ':'))
        {
            *PortColon = 0;
            URL.Port = appAtoi(PortColon + 1);
        }
        URL.Host = Body;
        URL.Map = URL.IsDefaultProtocol() ? *FTravelURL::DefaultMap : "";
        HostGiven = true;
        Body = Rest;
    }

    // The base's player options that this record lacks, or gives without a value.
    void AddPlayerDefaults(const FTravelURL& Base)
    {
        for (int32_t i = 0; i < Base.Options.Num(); i++)
        {
            const FString& Option = Base.Options(i);
            if (!IsPlayerOption(Option))
                continue;
            const FString Key(static_cast<int32_t>(appStrchr(*Option, '=') - *Option), *Option);
            if (*URL.GetOption(*Key, ""))
                continue;
            GLog->Logf("URL: Adding default option %s", *Option);
            URL.Options.AddItem(Option);
        }
    }

    // "Map/Portal" for the default protocol, with at most an empty piece behind a second
    // slash; another protocol keeps the whole rest as its map.
    bool ParseMapAndPortal()
    {
        if (!*Body)
            return true;
        if (URL.IsDefaultProtocol())
        {
            MapGiven = true;
            if (char* Slash = appStrchr(Body, '/'))
            {
                *Slash = 0;
                char* PortalText = Slash + 1;
                if (char* Second = appStrchr(PortalText, '/'))
                {
                    if (Second[1])
                        return false;
                    *Second = 0;
                }
                URL.Portal = PortalText;
            }
        }
        URL.Map = Body;
        return true;
    }

    bool IsComplete() const
    {
        if (HasBlank(*URL.Protocol) || HasBlank(*URL.Host) || HasBlank(*URL.Portal))
            return false;
        return HostGiven || MapGiven || URL.Options.Num();
    }

    FTravelURL& URL;
    char Buffer[URL_BUFFER_SIZE];
    char* Body;
    bool HostGiven = false;
    bool MapGiven = false;
};
} // namespace

FTravelURL::FTravelURL(const FTravelURL* Base, const char* TextURL, ETravelType Type) : FTravelURL(nullptr)
{
    check(TextURL);
    if (Type == TRAVEL_FromBase)
    {
        check(Base);
        Protocol = Base->Protocol;
        Host = Base->Host;
        Map = Base->Map;
        Portal = Base->Portal;
        Port = Base->Port;
    }
    if (Type == TRAVEL_KeepOptions || Type == TRAVEL_FromBase)
    {
        check(Base);
        for (int32_t i = 0; i < Base->Options.Num(); i++)
        {
            if (!IsTravelCommand(Base->Options(i)))
                Options.AddItem(Base->Options(i));
        }
    }
    if (!FURLParser(*this, TextURL).Parse(Base, Type))
    {
        *this = FTravelURL(nullptr);
        Valid = 0;
    }
}
