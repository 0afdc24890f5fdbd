// A lit three.js scene of 200 boxes casting shadows (a directional light's) in a 1280x720 WebGL canvas, drawn on every
// animation frame. The runner sizes the window first, then answers the page's "ready" step;
// the page counts frames over BENCH.seconds and reports them. It also reports each change of
// its visibility, with the frames drawn while the previous state lasted.
(() => {
  const settings = window.BENCH;
  const renderer = new THREE.WebGLRenderer({ antialias: false });
  renderer.setPixelRatio(1);
  renderer.setSize(1280, 720);
  renderer.shadowMap.enabled = true;
  renderer.shadowMap.type = THREE.PCFShadowMap;
  document.body.style.margin = '0';
  document.body.replaceChildren(renderer.domElement);

  const scene = new THREE.Scene();
  scene.background = new THREE.Color(0x20242c);
  const camera = new THREE.PerspectiveCamera(50, 1280 / 720, 0.1, 200);
  camera.position.set(0, 18, 34);
  camera.lookAt(0, 0, 0);
  scene.add(new THREE.AmbientLight(0xffffff, 0.3));
  const sun = new THREE.DirectionalLight(0xffffff, 1.2);
  sun.position.set(15, 30, 10);
  sun.castShadow = true;
  sun.shadow.mapSize.set(1024, 1024);
  Object.assign(sun.shadow.camera, { left: -25, right: 25, top: 25, bottom: -25 });
  scene.add(sun);
  const lamp = new THREE.PointLight(0xffd9a0, 40, 60);
  lamp.position.set(-8, 10, -4);
  scene.add(lamp);

  const floor = new THREE.Mesh(new THREE.PlaneGeometry(60, 60),
                               new THREE.MeshStandardMaterial({ color: 0x808890 }));
  floor.rotation.x = -Math.PI / 2;
  floor.receiveShadow = true;
  scene.add(floor);
  const geometry = new THREE.BoxGeometry(1, 1, 1);
  const boxes = [];
  for (let i = 0; i < 200; i++) {
    const material = new THREE.MeshStandardMaterial({ color: new THREE.Color().setHSL(i / 200, 0.6, 0.5) });
    const box = new THREE.Mesh(geometry, material);
    box.position.set((i % 20) * 2.2 - 21, 0.5 + (i % 3), Math.floor(i / 20) * 2.2 - 10);
    box.castShadow = true;
    box.receiveShadow = true;
    scene.add(box);
    boxes.push(box);
  }

  let frames = 0;
  let sinceChange = 0;
  const draw = (now) => {
    frames++;
    sinceChange++;
    for (let i = 0; i < boxes.length; i++) {
      boxes[i].rotation.y = now / 1000 + i;
      boxes[i].rotation.x = now / 1500 + i;
    }
    renderer.render(scene, camera);
    requestAnimationFrame(draw);
  };
  requestAnimationFrame(draw);

  // The page's own view of being hidden: each change, with the frames drawn while the
  // previous state lasted.
  document.addEventListener('visibilitychange', () => {
    report('visibility', { state: document.visibilityState, framesBefore: sinceChange, now: Date.now() });
    sinceChange = 0;
  });

  addEventListener('load', async () => {
    await step('ready');
    const start = performance.now();
    const first = frames;
    await new Promise((resolve) => setTimeout(resolve, settings.seconds * 1000));
    const seconds = (performance.now() - start) / 1000;
    report('scene', {
      fps: (frames - first) / seconds, frames: frames - first, seconds,
      width: innerWidth, height: innerHeight, visibility: document.visibilityState,
    });
  });
})();
