// A network or demo client leaves its level: the first viewport travels afresh, without its
// items, to a URL such as "?failed" (the server is gone) or "?entry" (the demo ended).
#pragma once

class ULevel;

void TravelFirstViewport(ULevel* Level, const char* URL);
