/*
 * Turns the emulator's command-line words into an EmulatorOptions value, and holds the usage text
 * that describes them. ParseEmulatorOptions walks the arguments once. Each option may come as
 * --name=value or as --name followed by a separate word. Every --fault text goes to ParseFault and
 * its result is appended, while the other valued options are stored in the matching string field.
 * Checks that span several options, the --config/--image exclusion and the version-text length,
 * run only after the whole list is read; any failure returns at once with a message in the
 * caller's error string.
 */
#include "EmulatorOptions.h"

#include "ModuleEmulator.h"
#include "Texts.h"

namespace telikon::emulator {

// Its fault kinds, forms and defaults mirror the ones ParseFault accepts, so a change to either
// should be made in both.
const char* const kEmulatorUsage = TrNoop(
    "Usage: telikon-emulator [options]\n"
    "Emulates a TELIKON module on a new pseudo-terminal (or on a serial device) and prints the\n"
    "path of the port to open on its first line of output.\n"
    "\n"
    "  --device PATH        serve this serial device instead of a new pseudo-terminal\n"
    "  --config FILE.tkn    start with the memory of a configuration file\n"
    "  --image FILE         start with a raw 1024-byte memory image (default: all zero)\n"
    "  --version-text TEXT  version text sent after \"TELIKv\", at most 4 bytes (default 1.00)\n"
    "  --fault KIND[:VALUE][@K]\n"
    "                       misbehave at every occurrence, or only at the K-th; repeatable:\n"
    "                         silent               no answer to the version request\n"
    "                         wrong-id             version reply \"TELIKV...\"\n"
    "                         short-reply          block-read reply without its check byte\n"
    "                         bad-check            block-read reply with a wrong check byte\n"
    "                         garbage-after-write  bytes sent back after a block write\n"
    "                         ignore-write:ADDR    the byte written to ADDR is not stored\n"
    "                         slow[:MS]            replies come MS ms late (default 500)\n"
    "                         hangup:BYTES         drop the line after BYTES received bytes\n"
    "  --trace PATH         on exit, write the received bytes with their times to PATH\n"
    "  --dump-on-exit PATH  on exit, write the 1024-byte memory to PATH\n"
    "  --line-rate          send replies at 1200 baud, one byte every 8.33 ms, as a real module\n"
    "                       does (default: at once)\n"
    "  --swap-modules DIR   a bench where an operator swaps modules: once a module has been\n"
    "                       restarted and read back (block 3), it is taken off (its memory\n"
    "                       written to DIR/module-N.bin, N from 1), the line stays silent for\n"
    "                       1.5 s, and a fresh module with the starting memory answers\n"
    "  --quiet              do not report each frame on standard error\n"
    "  --help               show this text\n"
    "\n"
    "Commands on standard input, one a line:\n"
    "  dump PATH    write the memory to PATH      (answers \"dumped PATH\")\n"
    "  trace PATH   write the trace to PATH       (answers \"traced PATH\")\n"
    "  quit         end, writing what --trace and --dump-on-exit ask for\n"
    "SIGINT and SIGTERM end it the same way as quit; so does the hangup fault, after closing\n"
    "the line. The trace has one received byte a line: time in µs (monotonic), the byte in hex,\n"
    "its frame (v, r, w, x, or ? outside a frame) and its place in the frame.\n"
    "Exit status: 0; 1 when the line or a file could not be used; 2 for bad arguments.\n");

std::optional<EmulatorOptions> ParseEmulatorOptions(const std::vector<std::string_view>& args,
                                                    std::string& error) {
    // Starts from the defaults in EmulatorOptions, so a text option given twice keeps its last
    // value, while each --fault adds one more entry.
    EmulatorOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        std::optional<std::string_view> inlineValue;
        // Only words beginning with -- are split, at their first '=': "--fault=slow:200" gives the
        // name "--fault" and the value "slow:200", and any later '=' stays in the value.
        if (auto eq = name.find('='); name.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // Prefers the inline value; otherwise it consumes the next word by advancing i, whatever
        // that word looks like, so "--device --quiet" sets the device to "--quiet". It sets error
        // only when the list has ended.
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) {
                return std::string(*inlineValue);
            }
            if (i + 1 < args.size()) {
                return std::string(args[++i]);
            }
            error = Format(Tr("%s needs a value"), name);
            return std::nullopt;
        };
        // Switches cannot carry an inline value, so "--quiet=1" is rejected rather than read as
        // true.
        auto flag = [&](bool& target) {
            if (inlineValue) {
                error = Format(Tr("%s takes no value"), name);
                return false;
            }
            target = true;
            return true;
        };

        if (name == "--help" || name == "-h") {
            if (!flag(options.help)) {
                return std::nullopt;
            }
        } else if (name == "--quiet") {
            if (!flag(options.quiet)) {
                return std::nullopt;
            }
        } else if (name == "--line-rate") {
            if (!flag(options.lineRate)) {
                return std::nullopt;
            }
        } else if (name == "--fault") {
            auto text = value();
            if (!text) {
                return std::nullopt;
            }
            auto fault = ParseFault(*text, error);
            if (!fault) {
                return std::nullopt;
            }
            options.faults.push_back(*fault);
        } else {
            // Maps each option that takes a text value to its field; nullptr marks a name that no
            // branch accepts.
            std::string* target = name == "--device"         ? &options.device
                                  : name == "--config"       ? &options.configFile
                                  : name == "--image"        ? &options.imageFile
                                  : name == "--version-text" ? &options.versionText
                                  : name == "--trace"        ? &options.tracePath
                                  : name == "--dump-on-exit" ? &options.dumpPath
                                  : name == "--swap-modules" ? &options.swapFolder
                                                             : nullptr;
            if (target == nullptr) {
                // Quotes the whole word as given, including any "=value" part.
                error = Format(Tr("unknown argument '%s'"), args[i]);
                return std::nullopt;
            }
            auto text = value();
            if (!text) {
                return std::nullopt;
            }
            // --version-text may be empty, which leaves the version reply as the bare
            // identification; every other text option needs content.
            if (text->empty() && target != &options.versionText) {
                error = Format(Tr("%s needs a non-empty value"), name);
                return std::nullopt;
            }
            *target = *text;
        }
    }
    // Checked after the loop, so the order in which the two options appear does not matter.
    if (!options.configFile.empty() && !options.imageFile.empty()) {
        error = Tr("give either --config or --image, not both");
        return std::nullopt;
    }
    // The emulator's constructor would cut a longer text to kMaxVersionText bytes; rejecting it
    // here keeps the user from getting a shortened reply without notice.
    if (options.versionText.size() > ModuleEmulator::kMaxVersionText) {
        error =
            Format(Tr("--version-text takes at most %s bytes"), ModuleEmulator::kMaxVersionText);
        return std::nullopt;
    }
    return options;
}

}  // namespace telikon::emulator
