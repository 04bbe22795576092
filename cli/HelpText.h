#pragma once

// The tool's help in the user's language.

namespace CLI {
class App;
}

namespace telikon::cli {

// Puts CLI11's own words of `app`'s help ("Usage", "OPTIONS", "REQUIRED", the type names, the
// groups and the help flag's description) into the user's language, for `app` and every command
// under it. Called once every command is registered: the help flag and the groups a command gets
// when it is made are CLI11's English.
void TranslateHelp(CLI::App& app);

}  // namespace telikon::cli
