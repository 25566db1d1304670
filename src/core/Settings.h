#pragma once
// The settings registry: binds each option's global variable to its
// "config.cfg" key. Code reads the variables directly; only the registry
// knows the names.
//
// config.cfg holds one setting per line, name "=" value. A leading "+" or "-"
// does not add or subtract: a signed line with a value assigns that value, a
// bare "+name" sets 1, a bare "-name" or a bare name sets 0. Unknown names
// are ignored, and a value that is not a number leaves the setting as it was.
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Dator.h"
#include "core/SmartPtr.h"
#include "platform/system/Result.h"

// The settings, each named by its key and holding its built-in default until
// config.cfg is read. The key "static" is a C++ keyword: its variable is static_.
extern int screenWidth;   // 640
extern int screenHeight;  // 480
extern int screenBPP;     // 16
extern int fullScreen;    // 0
extern int weight_div;    // 0
extern int static_;       // 0, key "static"
extern int rolling;       // 0
extern int texlod;        // -1
extern int quadlevels;    // 0
extern int bboxes;        // 0
extern int channels;      // 2
extern int frequency;     // 22050
extern int bitrate;       // 8
extern float soundVolume; // 0.5
extern float musicVolume; // 0.5
extern float mouse;       // 0.0
extern float plane;       // 0.5
extern int cam_speed;     // 0
extern int distance;      // 200
extern int startmenu;     // 1
extern float friction;    // 0.2
extern float restitution; // 0.0
extern int shadows;       // 1
extern int bloom;         // 1
extern int lensflare;     // 1
extern int dust;          // 1
extern int wheel;         // 1
extern int psystems;      // 25
extern int weather;       // 1
extern int blur;          // 1
extern int contrast;      // 1
extern float aniso;       // 0.0

class CPSettings
{
public:
    // One row of the built-in table: key, variable and default.
    struct Binding
    {
        const char* key;
        int* intVariable;     // null for a float setting
        float* floatVariable; // null for an int setting
        double defaultValue;
    };

    // Sets the global pointer and registers every setting.
    CPSettings();
    virtual ~CPSettings();
    CPSettings(const CPSettings&) = delete;
    CPSettings& operator=(const CPSettings&) = delete;

    // Creates the dator of every row of the table, in table order.
    void RegisterAll();
    // Binds the name to the dator (replacing an earlier binding of the name).
    void Set(const std::string& name, const CPSmartPtr<CPDator>& dator);
    // Reads the file and applies every line. A missing file leaves every
    // setting as it is and reports one line to the log. A file that exists
    // but cannot be read does the same and marks the registry unreadable, so
    // that Save leaves that file alone. Returns S_OK or E_FAIL.
    HRESULT Load(const std::string& path);
    // Applies one line of config.cfg.
    void ParseLine(const std::string& line);
    // Assigns the value text to the named setting. False when the name is
    // not registered or the value is not a number. The mode (+1, -1 or 0,
    // from the line's sign) does not change what is done.
    bool Apply(const std::string& name, const std::string& value, int mode);
    // Writes every setting as a "%s = %s\r\n" line, in registration order.
    // Atomic: on failure (E_FAIL) the old file stays as it was. After a Load
    // that found the file unreadable, writes nothing, logs why and fails.
    HRESULT Save(const std::string& path) const;
    // True when the last Load found the file present but unreadable.
    bool WasUnreadable() const { return m_unreadable; }
    // Lets go of the holders of the dators (the registry keeps them).
    void ReleaseAll();

    // The dator bound to the name, or null. Names are case-sensitive.
    CPDator* Find(const std::string& name) const;
    size_t GetCount() const { return m_dators.size(); }
    // The bound names in registration order.
    const std::vector<std::string>& GetNames() const { return m_order; }

    // The 32 built-in settings, in registration order.
    static const std::vector<Binding>& GetTable();
    // Sets every variable of the table back to its default.
    static void RestoreDefaults();

private:
    std::unordered_map<std::string, CPSmartPtr<CPDator>> m_dators;
    std::vector<std::string> m_order;
    std::vector<CPDator*> m_owned;
    bool m_unreadable = false;
};

// The one registry, or null when none exists.
CPSettings* GetSettings();
