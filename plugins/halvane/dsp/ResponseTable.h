#pragma once

namespace halvane
{
// The built-in responses as the response table names them. "Id" is also the response number
// (idxRir) and the MIDI program that selects it; "Decay" is the room's decay time in seconds, as
// text (the room generator in tools/rooms builds each room to it).
struct ResponseRow
{
    const char* id;
    const char* name; // UTF-8
    const char* type;
    const char* decay;
};

inline constexpr ResponseRow responseRows[] {
    { "01", "Orvenne", "Church", "2.70" },
    { "02", "Bedroom", "Room", "0.20" },
    { "03", "Bathroom 1", "Room", "0.26" },
    { "04", "Bathroom 2", "Room", "0.40" },
    { "05", "Stairs", "Large Hall", "2.16" },
    { "06", "Corridor 1", "Hall", "0.60" },
    { "07", "Car 1", "Car", "0.09" },
    { "08", "Car park 1", "Large Hall", "1.40" },
    { "09", "Staircase", "Large Hall", "2.90" },
    { "10", "Kitchen", "Room", "0.45" },
    { "11", "Living room", "Room", "0.50" },
    { "12", "Car 2", "Car", "0.13" },
    { "13", "Street", "Outdoor", "0.24" },
    { "14", "Garden", "Outdoor", "0.73" },
    { "15", "Garage", "Hall", "0.74" },
    { "16", "Factory", "Hall", "0.46" },
    { "17", "Meeting room", "Room", "0.60" },
    { "18", "Chapelle", "Church", "4.05" },
    { "19", "Warehouse", "Hall", "0.60" },
    { "20", "Corridor 2", "Hall", "1.10" },
    { "21", "CNSMDP hall 1", "Studio", "0.55" },
    { "22", "Corridor 3", "Hall", "1.25" },
    { "23", "CNSMDP hall 2", "Studio", "0.66" },
    { "24", "RFI Studio", "Studio", "0.24" },
    { "25", "Car park 2", "Large Hall", "2.32" },
    { "26", "Cit\xC3\xA9 Musique Paris", "Concert Hall", "1.40" },
    { "27", "FTV Studio", "Studio", "1.18" },
    { "28", "Rennes Opera", "Concert Hall", "0.65" },
    { "29", "Philharmonie Paris 1", "Concert Hall", "1.46" },
    { "30", "Philharmonie Paris 2", "Concert Hall", "1.64" },
    { "127", "Custom", "Custom", "Custom" },
};

inline constexpr int numLibraryResponses = 30; // rows 0 ... 29; the last row is the user's file
inline constexpr int customResponse = 127;
} // namespace halvane
