# The whole system on a desktop: the settings program started while its session is away from the console (a
# switch of user) leaves the port to the session at the console, and reads the keyboard within 2 s of its
# session's return; keys pressed before are never typed.
system
at 100 session disconnect
at 500 settings start
at 3000 send 30 b0
at 4000 session connect
at 6500 send 2e ae
run 7000
---
0 icon "Nimbra keyboard: reading COM1"
0 reads driver
100 icon "Nimbra keyboard: left to the user at the console"
100 reads nobody
4000 icon "Nimbra keyboard: handed to the settings program"
4000..6000 reads settings
6500 post 43 80 1 63
6500 post 43 20000 1 63
6500 pulse
