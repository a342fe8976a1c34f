# "city", Fn, Enter while the output thread is kept from running (a busy machine): when it runs again it
# types the whole word and then the Tab, in order, each once.
at 100 stall output 600
at 101 send 2e
at 161 send ae
at 181 send 17
at 241 send 97
at 261 send 14
at 321 send 94
at 341 send 15
at 401 send 73
at 411 send 95
at 431 send f3
at 451 send 1c
at 511 send 9c
run 900
---
700 post 43 80 1 63
700 post 43 20000 1 63
700 pulse
700 post 49 80 1 69
700 post 49 20000 1 69
700 pulse
700 post 54 80 1 74
700 post 54 20000 1 74
700 pulse
700 post 59 80 1 79
700 post 59 20000 1 79
700 pulse
700 key 00 down
700 key 00 up
700 post 09 80 1 9
