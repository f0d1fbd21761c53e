// Shows the configuration the server gives.
fetch('/api/state').then((r) => r.json()).then((state) => {
  document.getElementById('state').textContent = JSON.stringify(state, null, 2);
});
