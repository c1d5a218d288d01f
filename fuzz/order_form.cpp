// The order form from any bytes: the first part of the input is "order.cfg", the rest the
// distributor file it names. Loading, the rules (answered No, so every rule is asked), the totals
// and the order text must never crash; the totals must add up and stay within the amounts' bounds.
#include "setup/engine/order_form.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "vostel/os/assert.h"

namespace {

struct FuzzFolder {
    std::string path = "/tmp/fuzz_order_form_" + std::to_string(getpid());
    FuzzFolder() { std::filesystem::create_directories(path); }
    ~FuzzFolder() { std::filesystem::remove_all(path); }
};

void Write(const std::string& path, const std::uint8_t* data, std::size_t size) {
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
}

STRING Texts(unsigned id) {
    return id == 3196 ? STRING("A|B|C|D|E") : STRING("$PRODSOURCE $PRODDEPEND|x|y");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static halvo::AssertCounter* quiet = new halvo::AssertCounter;
    (void)quiet;
    static const FuzzFolder folder;
    // The split: up to the first NUL is "order.cfg", after it the distributor file "d".
    std::size_t split = 0;
    while (split < size && data[split] != 0) ++split;
    Write(folder.path + "/order.cfg", data, split);
    Write(folder.path + "/d", data + (split < size ? split + 1 : size), split < size ? size - split - 1 : 0);

    setup::ORDERFORM form(Texts);
    form.LoadSettings((folder.path + "/order.cfg").c_str(), STRING(".ger"));
    form.Settings["Distributor"] = (std::string("d;D|") + form.Value("Distributor")).c_str();
    form.PriceListExpired("2026-12-13");
    form.ChooseDistributor(form.DefaultDistributorIndex(), folder.path, STRING(".ger"));
    form.RulesSendBack([](const STRING&, const STRING&) { return false; }, STRING("t"), "2026-12-13");
    const setup::OrderTotals t = form.Totals();
    if (t.total != t.subtotal + t.shipping || t.subtotal < 0 || t.shipping < 0) __builtin_trap();
    const STRING text = form.OrderText("2026-12-13");
    if (text.IsNull()) __builtin_trap();
    return 0;
}
