#pragma once
// Enumerations shared by the schema objects, the settings and the generators.

namespace TDefine {

// Column types; which of them a database accepts is the generator's business.
enum DataTypes : int {
    dtBIT,
    dtTINYINT,
    dtSMALLINT,
    dtINTEGER,
    dtBIGINT,
    dtFLOAT,
    dtREAL,
    dtDOUBLE,
    dtNUMERIC,
    dtDECIMAL,
    dtCHAR,
    dtVARCHAR,
    dtLONGVARCHAR,
    dtDATE,
    dtTIME,
    dtTIMESTAMP,
    dtBINARY,
    dtVARBINARY,
    dtLONGVARBINARY,
    dtBLOB,
    dtCLOB,
    dtBOOLEAN,
    dtTEXT,
};

// Database kinds a migration stack can be configured for ("Unknow" is the stored spelling).
enum Databases : int {
    Unknow,
    dbFirebird_2_5,
    dbFirebird_3,
    dbPostgreSQL_8,
    dbPostgreSQL_9,
};

} // namespace TDefine
