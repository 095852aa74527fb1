// What the weather's drop emitter and its shelter tests share.
#pragma once

// The life of a drop that ends at once: it starts below where it would end, or inside a
// shelter.
inline constexpr float WEATHER_INSTANT_LIFE = 0.0001f;

// The seconds a drop falling at FallSpeed (negative downward) takes to drop Height; a fall that
// never ends or never begins (no vertical speed) ends at once instead of living forever.
float WeatherFallLife(float Height, float FallSpeed);
