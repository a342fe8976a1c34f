# The whole system on a device that never stored a setting: the user starts the settings program, clears
# "Enable Keyboard " and presses OK. The click is stored although nothing was stored before, so the driver
# leaves the keyboard alone, as the user chose.
system
stored none
at 500 settings start
at 3500 settings untick
at 4500 settings ok
at 7000 send 1e 9e
run 8000
---
0 reads driver
500 reads nobody
2500 reads settings
3500 reads nobody
