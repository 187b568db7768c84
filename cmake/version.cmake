# kz417-download's version, written here alone: the project's (the Debian
# package, the Windows zip's name and version resource) and the programs'
# (--version, the title bar), which src/console/program_names.cpp is
# compiled with wherever the core is built.
set(kz417_version 1.0)
