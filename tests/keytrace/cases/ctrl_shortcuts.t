# One-shot Ctrl: Ctrl, c sends left Control with C (and repeats it while held, main key released first);
# Ctrl, t types the pound sign; Ctrl, b has no Ctrl meaning and types b.
at 21 send 1d
at 41 send 9d
at 61 send 2e
at 452 send ae
at 501 send 1d
at 521 send 9d
at 541 send 14
at 561 send 94
at 601 send 1d
at 621 send 9d
at 641 send 30
at 661 send b0
run 800
---
61 key a2 down
61 key 43 down
61 key a2 up
61 key 43 up
61 pulse
311 key a2 down
311 key 43 down
311 key a2 up
311 key 43 up
311 pulse
541 post a3 80 1 a3
541 post a3 20000 1 a3
541 pulse
641 post 42 80 1 62
641 post 42 20000 1 62
641 pulse
