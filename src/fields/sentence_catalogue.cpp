/*
 * Holds two constant tables, the sentence layouts by formatter and the XDR transducer types by
 * letter, and finds entries in them. Each table is built on the first call of its function and
 * stays unchanged from then on; findLayout and findTransducerType walk them from the front and
 * hand out pointers into them. Such a pointer stays valid until the program's statics are
 * destroyed, and the caller does not own it. XDR joins the two: its layout has a title but no
 * fields, and the transducer types explain its groups.
 */
#include "fields/sentence_catalogue.h"

namespace kz417 {

// One entry per sentence; to add one, write its fields in order. Letters
// that give the unit or a status of the field before are described as such,
// so the technician picks the value, not its unit. A meaning of at most 51
// characters keeps its line within 80 columns.
const std::vector<SentenceLayout>& sentenceCatalogue() {
  // The place in the list carries the meaning: fields[i] is reached after i + 1 commas, so "depth,
  // metres" of DBT, at fields[2], belongs to comma count 3. A field left out would shift the
  // meaning of those behind it, so unit letters have entries of their own, and "M: metres" stands
  // twice in GGA, at comma counts 10 and 12. The texts are views of string literals, which live as
  // long as the program; a view of a temporary string would dangle. Formatters must be unique,
  // since findLayout stops at the first match; it does not depend on their order.
  static const std::vector<SentenceLayout> catalogue = {
      {"APB", "autopilot: steering to a waypoint",
       {"status: A data valid, V warning (signal)", "status: A data valid, V warning (cycle lock)",
        "cross-track error", "direction to steer: L left, R right", "cross-track error unit: N nautical miles",
        "arrival circle entered: A yes, V no", "perpendicular passed at the waypoint: A yes, V no",
        "bearing from origin to destination, degrees", "that bearing is M magnetic or T true",
        "destination waypoint name", "bearing from here to destination, degrees",
        "that bearing is M magnetic or T true", "heading to steer to the destination, degrees",
        "that heading is M magnetic or T true", "mode: A autonomous, D diff., E estimated, N invalid"}},
      {"BOD", "bearing from origin to destination waypoint",
       {"bearing, degrees true", "T: true", "bearing, degrees magnetic", "M: magnetic", "destination waypoint name",
        "origin waypoint name"}},
      {"BWC", "bearing and distance to a waypoint, great circle",
       {"time of the fix, UTC hhmmss", "waypoint latitude, ddmm.mm", "N north or S south",
        "waypoint longitude, dddmm.mm", "E east or W west", "bearing to the waypoint, degrees true", "T: true",
        "bearing to the waypoint, degrees magnetic", "M: magnetic", "distance to the waypoint, nautical miles",
        "N: nautical miles", "waypoint name", "mode: A autonomous, D diff., E estimated, N invalid"}},
      {"DBS", "depth below the surface",
       {"depth, feet", "f: feet", "depth, metres", "M: metres", "depth, fathoms", "F: fathoms"}},
      {"DBT", "depth below the transducer",
       {"depth, feet", "f: feet", "depth, metres", "M: metres", "depth, fathoms", "F: fathoms"}},
      {"DPT", "depth",
       {"depth below the transducer, metres",
        "transducer offset, m: + to waterline, - to keel", "largest depth range in use, metres"}},
      {"GGA", "position fix",
       {"time of the fix, UTC hhmmss", "latitude, ddmm.mm", "N north or S south", "longitude, dddmm.mm",
        "E east or W west", "fix quality: 0 none, 1 GNSS, 2 DGNSS, 6 estimated",
        "satellites in use", "horizontal dilution of precision", "antenna height above mean sea level",
        "M: metres", "height of the geoid above the ellipsoid", "M: metres",
        "age of the differential corrections, seconds", "differential station number"}},
      {"GLL", "position",
       {"latitude, ddmm.mm", "N north or S south", "longitude, dddmm.mm", "E east or W west",
        "time of the position, UTC hhmmss", "status: A valid, V not valid",
        "mode: A autonomous, D diff., E estimated, N invalid"}},
      {"HDG", "heading with deviation and variation",
       {"magnetic sensor heading, degrees", "magnetic deviation, degrees", "deviation E east or W west",
        "magnetic variation, degrees", "variation E east or W west"}},
      {"HDM", "heading, magnetic", {"heading, degrees magnetic", "M: magnetic"}},
      {"HDT", "heading, true", {"heading, degrees true", "T: true"}},
      {"MDA", "weather",
       {"barometric pressure, inches of mercury", "I: inches", "barometric pressure, bars", "B: bars",
        "air temperature, degrees Celsius", "C: Celsius", "water temperature, degrees Celsius", "C: Celsius",
        "relative humidity, percent", "absolute humidity, percent", "dew point, degrees Celsius", "C: Celsius",
        "wind direction, degrees true", "T: true", "wind direction, degrees magnetic", "M: magnetic",
        "wind speed, knots", "N: knots", "wind speed, metres per second", "M: metres per second"}},
      {"MTW", "water temperature", {"water temperature", "C: degrees Celsius"}},
      {"MWD", "wind direction and speed over the ground",
       {"wind direction, degrees true", "T: true", "wind direction, degrees magnetic", "M: magnetic",
        "wind speed, knots", "N: knots", "wind speed, metres per second", "M: metres per second"}},
      {"MWV", "wind angle and speed",
       {"wind angle from the bow, 0 to 359 degrees",
        "R relative or T true wind; both may come by turns", "wind speed",
        "speed unit: K km/h, M m/s, N knots, S statute mph",
        "status: A valid, V not valid"}},
      {"RMB", "navigation to a waypoint",
       {"status: A valid, V warning", "cross-track error, nautical miles", "direction to steer: L left, R right",
        "origin waypoint name", "destination waypoint name", "destination latitude, ddmm.mm", "N north or S south",
        "destination longitude, dddmm.mm", "E east or W west", "distance to the destination, nautical miles",
        "bearing to the destination, degrees true", "closing speed towards the destination, knots",
        "arrival: A arrived, V not yet", "mode: A autonomous, D diff., E estimated, N invalid"}},
      {"RMC", "position, course, speed and date",
       {"time of the fix, UTC hhmmss", "status: A valid, V warning", "latitude, ddmm.mm", "N north or S south",
        "longitude, dddmm.mm", "E east or W west", "speed over ground, knots", "course over ground, degrees true",
        "date, ddmmyy", "magnetic variation, degrees", "variation E east or W west",
        "mode: A autonomous, D diff., E estimated, N invalid",
        "navigational status: S safe, C caution, U unsafe"}},
      {"ROT", "rate of turn", {"rate of turn, degrees per minute, below 0 to port", "status: A valid, V not valid"}},
      {"RPM", "engine or shaft revolutions",
       {"source: S shaft, E engine", "engine or shaft number", "revolutions per minute, below 0 astern",
        "propeller pitch, % of the most, below 0 astern", "status: A valid, V not valid"}},
      {"RSA", "rudder angle",
       {"starboard or only rudder, degrees, below 0 to port", "status: A valid, V not valid",
        "port rudder angle, degrees, below 0 to port", "status: A valid, V not valid"}},
      {"VHW", "heading and speed through the water",
       {"heading, degrees true", "T: true", "heading, degrees magnetic", "M: magnetic",
        "speed through the water, knots", "N: knots", "speed through the water, km/h", "K: km/h"}},
      {"VLW", "distance log",
       {"total distance through the water, nautical miles", "N: nautical miles",
        "distance through water since reset, nautical miles", "N: nautical miles",
        "total distance over ground, nautical miles", "N: nautical miles",
        "distance over ground since reset, nautical miles", "N: nautical miles"}},
      {"VTG", "course and speed over ground",
       {"course over ground, degrees true", "T: true", "course over ground, degrees magnetic", "M: magnetic",
        "speed over ground, knots", "N: knots", "speed over ground, km/h", "K: km/h",
        "mode: A autonomous, D diff., E estimated, N invalid"}},
      {"VWR", "apparent wind angle and speed",
       {"wind angle off the bow, 0 to 180 degrees", "wind from L port or R starboard", "wind speed, knots", "N: knots",
        "wind speed, metres per second", "M: metres per second", "wind speed, km/h", "K: km/h"}},
      {"VWT", "true wind angle and speed",
       {"wind angle off the bow, 0 to 180 degrees", "wind from L port or R starboard", "wind speed, knots", "N: knots",
        "wind speed, metres per second", "M: metres per second", "wind speed, km/h", "K: km/h"}},
      // Its fields come in groups of four, told by transducerTypes() below.
      {"XDR", "transducer measurements", {}},
      {"XTE", "cross-track error",
       {"status: A data valid, V warning (signal)", "status: A data valid, V warning (cycle lock)",
        "cross-track error", "direction to steer: L left, R right", "cross-track error unit: N nautical miles",
        "mode: A autonomous, D diff., E estimated, N invalid"}},
      {"ZDA", "time and date",
       {"time, UTC hhmmss", "day, 01 to 31", "month, 01 to 12", "year, four digits",
        "local time zone, hours from UTC", "local time zone, minutes"}},
  };
  // The reference is to the one static table. findLayout relies on that: its pointer would dangle
  // if a copy were returned here.
  return catalogue;
}

// An XDR group of C, 18.5, C, AIR reads as temperature, 18.5, degrees Celsius, name AIR: the first
// letter picks the entry, the third a unit inside it. Units belong to their type because letters
// repeat with other meanings: M is metres for D but cubic metres for V, and P is percent for H but
// pascals for P.
const std::vector<TransducerType>& transducerTypes() {
  // An empty units list, as for G and S, means that the table explains no units letter for that
  // type; pressure is the one type here with two. Type letters must be unique, since
  // findTransducerType takes the first match.
  static const std::vector<TransducerType> types = {
      {'A', "angle", {{'D', "degrees"}}},
      {'C', "temperature", {{'C', "degrees Celsius"}}},
      {'D', "linear displacement", {{'M', "metres"}}},
      {'F', "frequency", {{'H', "hertz"}}},
      {'G', "generic", {}},
      {'H', "humidity", {{'P', "percent"}}},
      {'I', "current", {{'A', "amperes"}}},
      {'N', "force", {{'N', "newtons"}}},
      {'P', "pressure", {{'B', "bars"}, {'P', "pascals"}}},
      {'R', "flow rate", {{'L', "litres per second"}}},
      {'S', "switch or valve", {}},
      {'T', "tachometer", {{'R', "revolutions per minute"}}},
      {'U', "voltage", {{'V', "volts"}}},
      {'V', "volume", {{'M', "cubic metres"}}},
  };
  return types;
}

// "SDDBT" passes the first test, is cut to "DBT" and gives that layout; "DBT" alone has three
// characters and gives null. The talker itself is not checked, so "IIDBT" finds the same layout.
// The comparison is exact, so small letters find nothing.
const SentenceLayout* findLayout(std::string_view address) {
  // The size is tested first because front() of an empty view is undefined. A leading P marks a
  // proprietary sentence in NMEA 0183, so its last three characters must not be taken for a
  // formatter even when the address has five.
  if (address.size() != 5 || address.front() == 'P') return nullptr;
  const std::string_view formatter = address.substr(2);
  // A layout that is found may still have an empty fields list, as XDR has, and a sentence may
  // carry more fields than its layout lists, so a caller must hold its index against fields.size()
  // before using it.
  for (const SentenceLayout& layout : sentenceCatalogue())
    if (layout.formatter == formatter) return &layout;
  return nullptr;
}

// Text that is empty or longer than one letter gives null, so a damaged type field needs no test
// beforehand. "C" finds temperature, while "c" finds nothing.
const TransducerType* findTransducerType(std::string_view letter) {
  // This test must stay ahead of the loop, where letter.front() needs at least one character.
  if (letter.size() != 1) return nullptr;
  for (const TransducerType& type : transducerTypes())
    if (type.letter == letter.front()) return &type;
  return nullptr;
}

}  // namespace kz417
