#pragma once
// Length-unit conversions and the display texts of distances and attenuations.
// Units: 0 metre/kilometre, 1 foot (thousands of feet for distances), 2 mile; any other
// value is treated as metres. Non-finite values show as dashes.

#include <cstddef>
#include <string>

namespace fv {

inline constexpr double kMilesPerKm = 0.62137119;
inline constexpr double kFeetPerMile = 5280;

double kmToMiles(double km);
double kmToFeet(double km);

// `out` receives at most `size` bytes including the terminator.
// printf into a string, for the short texts of the panels and the report (at most 159 bytes).
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A float as the decimal it was set from (its seven significant digits), widened to double:
// 0.08f gives 0.08, not 0.0799999982.
double decimalOf(float v);
void formatDistance(int unit, double spacingKm, double distanceKm, char* out, size_t size);
void formatAttenuation(int unit, float dbPerKm, char* out, size_t size);
void formatAttenuationWithUnit(int unit, float dbPerKm, char* out, size_t size);
void formatAttenuationRatio(double lengthKm, double lossDb, int unit, char* out, size_t size);
// An averaging time: whole seconds as "%d s", one with tenths as "%1.1f s".
void formatSeconds(float seconds, char* out, size_t size);

}  // namespace fv
