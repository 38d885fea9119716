# Warnings, listed once, each with its reason; every target of ours links qelemf_warnings.
add_library(qelemf_warnings INTERFACE)
target_compile_options(qelemf_warnings INTERFACE
  -Wall -Wextra            # the common set
  -Wshadow                 # a shadowed coordinate or size is a classic GDI-layer bug
  -Wnon-virtual-dtor       # polymorphic objects are deleted through their base
  -Wcast-align             # records are never read by casting file bytes
  -Wpointer-arith          # byte arithmetic goes through uint8_t*
  -Wformat=2               # printf-family in the host and tools
  -Wimplicit-fallthrough   # record dispatch switches
  -Wno-missing-field-initializers  # aggregate initialisation of Windows-shaped structs is idiomatic
)
