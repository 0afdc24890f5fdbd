"""Writes stand-in base classes for interfaces of the WebView2 SDK's header: for each interface
named, a class Stub<interface> whose every method (its bases' too, IUnknown's aside) records the call as not
implemented and answers E_NOTIMPL. The stand-in runtime derives from them and overrides what
it implements, so that it follows the header of the SDK the build uses.

make_stubs.py <WebView2.h> <output header> <interface>...
"""

import os
import re
import sys


def methods(header: str, interface: str) -> list[tuple[str, str]]:
    """The methods of `interface` and of the interfaces it derives from, IUnknown's aside."""
    block = re.search(r'MIDL_INTERFACE\("[^"]+"\)\s*' + interface +
                      r'\s*:\s*public\s+(\w+)\s*\{\s*public:(.*?)\n\s*\};', header, re.S)
    if block is None:
        sys.exit(f"{interface} is not in the header")
    base = block.group(1)
    inherited = [] if base == "IUnknown" else methods(header, base)
    body = re.sub(r"/\*.*?\*/", " ", block.group(2), flags=re.S)
    found = re.findall(r"virtual\s+HRESULT\s+STDMETHODCALLTYPE\s+(\w+)\s*\((.*?)\)\s*=\s*0\s*;",
                       body, re.S)
    if len(found) != body.count("= 0;"):
        sys.exit(f"{interface}: a method that is not HRESULT STDMETHODCALLTYPE")
    return inherited + [(name, " ".join(parameters.split())) for name, parameters in found]


def main() -> None:
    header_path, output, *interfaces = sys.argv[1:]
    with open(header_path, encoding="utf-8", errors="replace") as f:
        header = f.read()
    lines = ["// Made by make_stubs.py from the SDK's WebView2.h.", "#pragma once",
             "#include <WebView2.h>", "", '#pragma GCC diagnostic push',
             '#pragma GCC diagnostic ignored "-Wunused-parameter"', "",
             "namespace standin {", "",
             "// Records that the program called a method the stand-in does not implement.",
             "HRESULT unimplemented(const char* method);", ""]
    for interface in interfaces:
        lines.append(f"struct Stub{interface} : {interface} {{")
        for name, parameters in methods(header, interface):
            parameters = "" if parameters == "void" else parameters
            lines.append(f"  HRESULT STDMETHODCALLTYPE {name}({parameters}) override {{")
            lines.append(f'    return unimplemented("{interface}::{name}");')
            lines.append("  }")
        lines.append("};")
        lines.append("")
    lines += ["}  // namespace standin", "", "#pragma GCC diagnostic pop", ""]
    os.makedirs(os.path.dirname(output), exist_ok=True)
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
