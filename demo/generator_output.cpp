/*
 * Runs the generator through the shell, collects its standard output behind the schema text, and
 * returns the script only after a zero exit status.
 */
#include "demo/generator_output.h"

#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "demo/crm_schema.h"

namespace torvane {

std::string generatorScript(const std::string& generatorPath, const GeneratorSizes& sizes) {
    const std::string command = "'" + generatorPath + "' --users " + std::to_string(sizes.users) +
                                " --groups " + std::to_string(sizes.groups) + " --grants " +
                                std::to_string(sizes.grants) + " --seed " +
                                std::to_string(sizes.seed) +
                                (sizes.day > 0 ? " --day " + std::to_string(sizes.day) : "");
    // The command wraps the path in single quotes, so a quote inside it would end the shell's
    // quoting early.
    if (generatorPath.find('\'') != std::string::npos)
        throw std::runtime_error("unusable generator path: " + generatorPath);
    // unique_ptr ignores what its deleter returns, so the pclose status leaves through this
    // pointer.
    struct Closer {
        int* status;
        void operator()(FILE* f) const { *status = pclose(f); }
    };
    int status = -1;
    std::string script(crmSchema());
    {
        std::unique_ptr<FILE, Closer> pipe(popen(command.c_str(), "r"), Closer{&status});
        if (!pipe) throw std::runtime_error("cannot start " + generatorPath);
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0) script.append(buf, n);
    }
    // Leaving the block above closed the pipe and set status; reading it earlier would still give
    // -1, which also stands for a failed pclose.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(command + " failed");
    return script;
}

}  // namespace torvane
